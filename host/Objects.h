// Factories of the host's automation objects. Each returns a new object (or,
// for a document, its one live object) carrying one reference for the caller.
// Call them with the host lock held.
#pragma once

#include "HostState.h"

#include "core/host/VGCore.h"

namespace mosvik::host {

// Collections count and index with 32-bit integers, from 1.
inline int32_t countOf(size_t n) {
    return static_cast<int32_t>(n);
}
inline void checkIndex(int32_t index, size_t count) {
    if (index < 1 || index > countOf(count))
        fail(com::DISP_E_BADINDEX, u"index out of range");
}

// Where a shapes collection takes its shapes from, at every call.
// Selectable: the top-level shapes of the visible layers of whichever page
// is active at the time.
struct ShapeSource {
    enum class Kind { Page, Layer, Group, Selection, PowerClip, Selectable };
    Kind kind = Kind::Page;
    model::Id page = 0;
    model::Id layer = 0;
    model::Id shape = 0; // the group, or the shape whose PowerClip contents
};

// Where a colour object reads and writes its colour: a copy of its own, or
// a place in a shape.
struct ColorPlace {
    enum class Kind { Copy, FillUniform, FountainStop, Outline };
    Kind kind = Kind::Copy;
    model::Id shape = 0;
    size_t stop = 0; // with FountainStop
};

com::IVGApplication* newApplicationObject(const StatePtr& state);
com::IVGAppWindow* newAppWindowObject(const StatePtr& state);
com::IVGRect* newRectObject(const StatePtr& state, double x, double y, double width, double height);
com::ICUICommandBars* newCommandBarsObject(const StatePtr& state);
com::ICUICommandBar* newCommandBarObject(const StatePtr& state,
                                         std::shared_ptr<CommandBarEntry> bar);

com::IVGDocuments* newDocumentsObject(const StatePtr& state);
com::IVGDocument* documentObject(const StatePtr& state, const EntryPtr& doc);
com::IVGWindow* newWindowObject(const StatePtr& state, const EntryPtr& doc);
com::IVGPages* newPagesObject(const StatePtr& state, const EntryPtr& doc);
com::IVGPage* newPageObject(const StatePtr& state, const EntryPtr& doc, model::Id page);
com::IVGLayer* newLayerObject(const StatePtr& state, const EntryPtr& doc, model::Id page,
                              model::Id layer);
// The document's active layer: the contents of the PowerClip being edited,
// else the active page's active layer.
com::IVGLayer* activeLayerObject(const StatePtr& state, const EntryPtr& doc);

com::IVGShapes* newShapesObject(const StatePtr& state, const EntryPtr& doc, ShapeSource source);
com::IVGShapeRange* newShapeRangeObject(const StatePtr& state, const EntryPtr& doc,
                                        std::vector<model::Id> shapes);
// `shape` 0 stands for the document's selection.
com::IVGShape* newShapeObject(const StatePtr& state, const EntryPtr& doc, model::Id shape);
com::IVGFill* newFillObject(const StatePtr& state, const EntryPtr& doc, model::Id shape);
com::IVGOutline* newOutlineObject(const StatePtr& state, const EntryPtr& doc, model::Id shape);
com::IVGColor* newColorObject(const StatePtr& state, model::Color color);
com::IVGColor* newBoundColorObject(const StatePtr& state, const EntryPtr& doc, ColorPlace place);
// The colour a colour object of this host holds or stands for, as it is
// now; refuses null and colours made elsewhere (E_INVALIDARG).
model::Color colorValue(com::IVGColor* color);
// Checks the arguments of IVGApplication::CreateOutlineStyle and makes the
// style.
com::IVGOutlineStyle* newOutlineStyleObject(const StatePtr& state, int32_t dashCount,
                                            const int32_t* dashes, int32_t lowerBound,
                                            int32_t upperBound);
// The dash pattern of a style made by this host (Outline.dashes); refuses
// null and styles made elsewhere.
const std::vector<double>& dashPattern(com::IVGOutlineStyle* style);
com::IVGFountainFill* newFountainFillObject(const StatePtr& state, const EntryPtr& doc,
                                            model::Id shape);
com::IVGBitmap* newBitmapObject(const StatePtr& state, const EntryPtr& doc, model::Id shape);
com::IVGPowerClip* newPowerClipObject(const StatePtr& state, const EntryPtr& doc, model::Id shape);

// Artistic text (TextObjects.cpp). `shape` must be a text shape.
com::IVGText* newTextObject(const StatePtr& state, const EntryPtr& doc, model::Id shape);
// `base` with the character attributes of IVGTextRange::SetCharAttributes
// and IVGLayer::CreateArtisticText; each "unspecified" value keeps base's.
model::Text withCharAttributes(model::Text base, const char16_t* font, double size, int32_t bold,
                               int32_t italic, int32_t underline);
// Refuses any alignment but 1 (left) and 6 (unspecified).
void checkAlignment(int32_t alignment);

// The creation methods of IVGLayer (ShapeCreation.cpp): each checks its
// arguments (in the document's unit), puts the new shape in front of
// `target` (a layer's shapes or PowerClip contents) as one step "Create",
// and returns it.
com::IVGShape* createLineSegment(const StatePtr& state, const EntryPtr& doc,
                                 const ShapeSource& target, double x1, double y1, double x2,
                                 double y2);
com::IVGShape* createRectangle(const StatePtr& state, const EntryPtr& doc,
                               const ShapeSource& target, double x, double y, double width,
                               double height, const model::Corners& radii);
com::IVGShape* createEllipse(const StatePtr& state, const EntryPtr& doc, const ShapeSource& target,
                             double centerX, double centerY, double radius1, double radius2,
                             double startAngle, double endAngle, bool pie);
com::IVGShape* createArtisticText(const StatePtr& state, const EntryPtr& doc,
                                  const ShapeSource& target, double left, double bottom,
                                  const char16_t* text, const char16_t* font, double size,
                                  int32_t bold, int32_t italic, int32_t underline,
                                  int32_t alignment);

// Saving and importing (FileObjects.cpp).
com::IVGStructSaveAsOptions* newSaveAsOptionsObject(const StatePtr& state);
com::IVGStructImportOptions* newImportOptionsObject(const StatePtr& state);
// Checks the arguments of IVGLayer::Import and makes its handle; the
// picture goes into `target` (a layer's shapes, or PowerClip contents).
com::IVGImportFilter* newImportFilterObject(const StatePtr& state, const EntryPtr& doc,
                                            ShapeSource target, const char16_t* fileName,
                                            int32_t filter, com::IVGStructImportOptions* options);
// The file version the options ask for (18 without options); checks that
// the options were made by this host.
int32_t saveAsVersion(com::IVGStructSaveAsOptions* options);

// Bitmap export (export/ExportObjects.cpp).
com::IVGStructExportOptions* newExportOptionsObject(const StatePtr& state);
// Checks the arguments of IVGDocument::ExportEx and makes its handle.
com::IVGExportFilter* newExportFilterObject(const StatePtr& state, const EntryPtr& doc,
                                            const char16_t* fileName, int32_t filter, int32_t range,
                                            com::IVGStructExportOptions* options,
                                            com::IDispatch* paletteOptions);

// IVGDocument::ExportBitmap: the options given one by one.
com::IVGExportFilter*
newExportBitmapFilterObject(const StatePtr& state, const EntryPtr& doc, const char16_t* fileName,
                            int32_t filter, int32_t range, int32_t imageType, int32_t width,
                            int32_t height, int32_t resolutionX, int32_t resolutionY,
                            int32_t antiAliasing, bool transparentBG, bool useColorProfile,
                            bool maintainLayers, int32_t compression,
                            com::IDispatch* paletteOptions, com::IVGRect* exportArea);

// Checks that lead every method of an object standing for a model entity.
DocumentEntry& openDocument(const EntryPtr& doc);
model::Page& livePage(const EntryPtr& doc, model::Id page);
model::Shape& liveShape(const EntryPtr& doc, model::Id shape);

} // namespace mosvik::host
