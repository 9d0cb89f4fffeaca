// Documents, their windows, pages and layers.
#include "ComObject.h"
#include "Objects.h"
#include "Units.h"
#include "files/NativeFormat.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace mosvik::host {

using namespace com;

// Gate used before any document data is touched: a closed entry is reported through failGone. The
// lines after each failGone in this file assume it does not come back, so callers may use the
// returned reference directly.
DocumentEntry& openDocument(const EntryPtr& doc) {
    if (!doc->open)
        failGone();
    return *doc;
}

// Objects keep page ids, not pointers, so the page is found again on every call. This checks that
// the document is open first, then looks the id up, so a page deleted since the object was made is
// reported as gone.
model::Page& livePage(const EntryPtr& doc, model::Id page) {
    model::Page* p = model::findPage(openDocument(doc).drawing, page);
    if (!p)
        failGone();
    return *p;
}

// Finds a shape by id anywhere in the open document; a shape that no longer exists is reported as
// gone rather than returning a stale reference.
model::Shape& liveShape(const EntryPtr& doc, model::Id shape) {
    auto loc = openDocument(doc).locate(shape);
    if (!loc)
        failGone();
    return loc->shape();
}

namespace {

// Collection over the host's open documents, read afresh on each call, so its count follows
// documents as they open and close.
class DocumentsObject final : public ComObject<IVGDocuments> {
public:
    using ComObject::ComObject;

    HRESULT get_Count(int32_t* out) override {
        return call("IVGDocuments.get_Count",
                    [&] { *need(out) = countOf(state_->documents.size()); });
    }
    // Indexes are 1-based: checkIndex validates against the current size, and index 1 reads
    // documents[0]. The result goes through documentObject, so asking twice for the same document
    // yields the same object while it is alive.
    HRESULT get_Item(int32_t index, IVGDocument** out) override {
        return call("IVGDocuments.get_Item", [&] {
            need(out);
            checkIndex(index, state_->documents.size());
            *out = documentObject(state_, state_->documents[index - 1]);
        });
    }
};

// Registered in doc_->object by documentObject, which hands this one object back for its document
// as long as it holds references.
class DocumentObject final : public ComObject<IVGDocument> {
public:
    DocumentObject(StatePtr state, EntryPtr doc) : ComObject(std::move(state)), doc_(doc) {}
    // Takes the host lock because documentObject reads and replaces doc_->object under it. The
    // pointer is cleared only if it still names this object: once this one's count reached zero,
    // documentObject may already have registered a fresh object, and clearing would drop that
    // newer entry.
    ~DocumentObject() override {
        HostState::Guard guard(*state_);
        if (doc_->object == this)
            doc_->object = nullptr;
    }

    HRESULT get_Name(BSTR* out) override {
        return call("IVGDocument.get_Name", [&] { *need(out) = allocBstr(doc().name); });
    }
    // doc() runs only to fail on a closed document before a pages object is made.
    HRESULT get_Pages(IVGPages** out) override {
        return call("IVGDocument.get_Pages", [&] {
            doc();
            *need(out) = newPagesObject(state_, doc_);
        });
    }
    HRESULT get_ActivePage(IVGPage** out) override {
        return call("IVGDocument.get_ActivePage",
                    [&] { *need(out) = newPageObject(state_, doc_, doc().drawing.activePage); });
    }
    HRESULT get_ActiveLayer(IVGLayer** out) override {
        return call("IVGDocument.get_ActiveLayer", [&] {
            need(out);
            doc();
            *out = activeLayerObject(state_, doc_);
        });
    }
    HRESULT get_Selection(IVGShape** out) override {
        return call("IVGDocument.get_Selection", [&] {
            doc();
            *need(out) = newShapeObject(state_, doc_, 0);
        });
    }
    HRESULT get_Unit(int32_t* out) override {
        return call("IVGDocument.get_Unit", [&] { *need(out) = doc().unit; });
    }
    // Rejects units isKnownUnit does not accept before anything changes. The unit is set directly,
    // not through state_->edit, so it does not pass through that edit path.
    HRESULT put_Unit(int32_t unit) override {
        return call("IVGDocument.put_Unit", [&] {
            if (!isKnownUnit(unit))
                fail(E_INVALIDARG, u"unknown unit");
            doc().unit = unit;
            state_->touch();
        });
    }
    // A null name is passed on as an empty group name.
    HRESULT BeginCommandGroup(const char16_t* name) override {
        return call("IVGDocument.BeginCommandGroup", [&] {
            DocumentEntry& d = doc();
            d.undo.beginGroup(name ? name : u"", d.drawing);
        });
    }
    // endGroup reporting false means there was no group to close, which becomes E_FAIL.
    HRESULT EndCommandGroup() override {
        return call("IVGDocument.EndCommandGroup", [&] {
            DocumentEntry& d = doc();
            if (!d.undo.endGroup(d.drawing))
                fail(E_FAIL, u"no command group is open");
        });
    }
    HRESULT Undo(int32_t levels) override {
        return call("IVGDocument.Undo", [&] { step(levels, &UndoStack::undo); });
    }
    HRESULT Redo(int32_t levels) override {
        return call("IVGDocument.Redo", [&] { step(levels, &UndoStack::redo); });
    }
    // The entry can still be open while it is already out of state_->documents, during closing.
    // Such a document cannot become the active one and is reported as gone.
    HRESULT Activate() override {
        return call("IVGDocument.Activate", [&] {
            doc();
            if (std::find(state_->documents.begin(), state_->documents.end(), doc_) ==
                state_->documents.end())
                failGone(); // closing: out of the collection already
            state_->active = doc_;
            state_->touch();
        });
    }
    HRESULT ExportEx(const char16_t* fileName, int32_t filter, int32_t range,
                     IVGStructExportOptions* options, IDispatch* paletteOptions,
                     IVGExportFilter** out) override {
        return call("IVGDocument.ExportEx", [&] {
            need(out);
            *out = newExportFilterObject(state_, doc_, fileName, filter, range, options,
                                         paletteOptions);
        });
    }

    // The unnamed VARIANT_BOOL is ignored. Each flag is true for any value other than
    // VARIANT_FALSE, so a nonzero value such as 1 counts as true as well as VARIANT_TRUE.
    HRESULT ExportBitmap(const char16_t* fileName, int32_t filter, int32_t range, int32_t imageType,
                         int32_t width, int32_t height, int32_t resolutionX, int32_t resolutionY,
                         int32_t antiAliasing, VARIANT_BOOL, VARIANT_BOOL transparentBG,
                         VARIANT_BOOL useColorProfile, VARIANT_BOOL maintainLayers,
                         int32_t compression, IDispatch* paletteOptions, IVGRect* exportArea,
                         IVGExportFilter** out) override {
        return call("IVGDocument.ExportBitmap", [&] {
            need(out);
            *out = newExportBitmapFilterObject(
                state_, doc_, fileName, filter, range, imageType, width, height, resolutionX,
                resolutionY, antiAliasing, transparentBG != VARIANT_FALSE,
                useColorProfile != VARIANT_FALSE, maintainLayers != VARIANT_FALSE, compression,
                paletteOptions, exportArea);
        });
    }
    HRESULT get_SelectionRange(IVGShapeRange** out) override {
        return call("IVGDocument.get_SelectionRange", [&] {
            need(out);
            *out = newShapeRangeObject(state_, doc_, doc().drawing.selection);
        });
    }
    // Order matters: the name and options are checked, and the file is written, before the entry
    // changes. A failed save leaves fileName and name as they were.
    HRESULT SaveAs(const char16_t* fileName, IVGStructSaveAsOptions* options) override {
        return call("IVGDocument.SaveAs", [&] {
            DocumentEntry& d = doc();
            const std::u16string path = fileName ? std::u16string(fileName) : std::u16string();
            if (path.empty())
                fail(E_INVALIDARG, u"no file name given");
            const int32_t version = saveAsVersion(options);
            try {
                files::saveNative(d.drawing, QString::fromStdU16String(path), version);
            } catch (const files::NativeFormatError& e) {
                fail(E_FAIL, fromUtf8(e.what()));
            }
            d.fileName = path;
            // Both separators are accepted. For example u"C:\\art/logo.x" gives the name
            // u"logo.x", and a path with no separator becomes the name as a whole.
            const size_t slash = path.find_last_of(u"/\\");
            d.name = slash == std::u16string::npos ? path : path.substr(slash + 1);
            state_->touch();
        });
    }
    HRESULT get_SelectableShapes(IVGShapes** out) override {
        return call("IVGDocument.get_SelectableShapes", [&] {
            need(out);
            doc();
            *out = newShapesObject(state_, doc_, ShapeSource{ShapeSource::Kind::Selectable});
        });
    }
    HRESULT get_ApplyToDuplicate(VARIANT_BOOL* out) override {
        return call("IVGDocument.get_ApplyToDuplicate",
                    [&] { *need(out) = doc().applyToDuplicate ? VARIANT_TRUE : VARIANT_FALSE; });
    }
    HRESULT put_ApplyToDuplicate(VARIANT_BOOL value) override {
        return call("IVGDocument.put_ApplyToDuplicate",
                    [&] { doc().applyToDuplicate = value != VARIANT_FALSE; });
    }

private:
    // Every document method goes through this, so each fails once the document is closed.
    DocumentEntry& doc() { return openDocument(doc_); }

    // Shared by Undo and Redo through a member pointer. Levels below 1 are rejected. Stepping is
    // refused while a command group is open, so a half-built group is never undone.
    void step(int32_t levels, int (UndoStack::*move)(int, model::Drawing&)) {
        DocumentEntry& d = doc();
        if (levels < 1)
            fail(E_INVALIDARG, u"levels must be at least 1");
        if (d.undo.groupDepth() > 0)
            fail(E_FAIL, u"a command group is open");
        // The selection and active page are captured before the move: the selection for the change
        // check at the end, the page to keep the view where it was.
        const auto selectionBefore = d.drawing.selection;
        const model::Id pageBefore = d.drawing.activePage;
        (d.undo.*move)(levels, d.drawing);
        // Which page is shown is a view matter: undo keeps it while it exists.
        if (model::findPage(d.drawing, pageBefore))
            d.drawing.activePage = pageBefore;
        else if (!model::findPage(d.drawing, d.drawing.activePage))
            d.drawing.activePage = d.drawing.pages.front().id;
        // The pre-move selection is passed so that selectionMayHaveChanged can compare it with
        // what undo left. Example of the page rule above: with page 2 shown, if undo removes page
        // 2 and the restored activePage is also missing, the first page is shown. This relies on
        // the drawing keeping at least one page.
        state_->touch();
        state_->selectionMayHaveChanged(d, selectionBefore);
    }

    EntryPtr doc_;
};

// The caption is the document's name, read live, so a save under a new name changes it.
class WindowObject final : public ComObject<IVGWindow> {
public:
    WindowObject(StatePtr state, EntryPtr doc) : ComObject(std::move(state)), doc_(doc) {}

    HRESULT get_Caption(BSTR* out) override {
        return call("IVGWindow.get_Caption",
                    [&] { *need(out) = allocBstr(openDocument(doc_).name); });
    }

private:
    EntryPtr doc_;
};

// Live view of the document's pages: count and items are read from the drawing on each call, with
// 1-based indexes.
class PagesObject final : public ComObject<IVGPages> {
public:
    PagesObject(StatePtr state, EntryPtr doc) : ComObject(std::move(state)), doc_(doc) {}

    HRESULT get_Count(int32_t* out) override {
        return call("IVGPages.get_Count",
                    [&] { *need(out) = countOf(openDocument(doc_).drawing.pages.size()); });
    }
    HRESULT get_Item(int32_t index, IVGPage** out) override {
        return call("IVGPages.get_Item", [&] {
            need(out);
            const auto& pages = openDocument(doc_).drawing.pages;
            checkIndex(index, pages.size());
            *out = newPageObject(state_, doc_, pages[index - 1].id);
        });
    }

private:
    EntryPtr doc_;
};

// Holds only the page id. Each call finds the page again and fails once it or its document is
// gone.
class PageObject final : public ComObject<IVGPage> {
public:
    PageObject(StatePtr state, EntryPtr doc, model::Id page)
        : ComObject(std::move(state)), doc_(doc), page_(page) {}

    // Pages sit contiguously in a vector, so the pointer difference is the zero-based position.
    // For the third page it is 2, reported as 3. page() runs before the subtraction, which both
    // checks the document is open and ensures p lies in pages.
    HRESULT get_Index(int32_t* out) override {
        return call("IVGPage.get_Index", [&] {
            const auto& pages = doc_->drawing.pages;
            const model::Page& p = page();
            *need(out) = countOf(&p - pages.data()) + 1;
        });
    }
    HRESULT get_Name(BSTR* out) override {
        return call("IVGPage.get_Name", [&] { *need(out) = allocBstr(page().name); });
    }
    HRESULT get_Shapes(IVGShapes** out) override {
        return call("IVGPage.get_Shapes", [&] {
            page();
            *need(out) = newShapesObject(state_, doc_, ShapeSource{ShapeSource::Kind::Page, page_});
        });
    }
    // Page lengths are kept in millimetres and converted to the document's current unit on every
    // read.
    HRESULT get_SizeWidth(double* out) override {
        return call("IVGPage.get_SizeWidth",
                    [&] { *need(out) = toUnit(page().width, doc_->unit); });
    }
    // Width and height share resize through a pointer to the Page member, with the label naming
    // the side.
    HRESULT put_SizeWidth(double value) override {
        return call("IVGPage.put_SizeWidth",
                    [&] { resize(value, &model::Page::width, u"Page width"); });
    }
    HRESULT get_SizeHeight(double* out) override {
        return call("IVGPage.get_SizeHeight",
                    [&] { *need(out) = toUnit(page().height, doc_->unit); });
    }
    HRESULT put_SizeHeight(double value) override {
        return call("IVGPage.put_SizeHeight",
                    [&] { resize(value, &model::Page::height, u"Page height"); });
    }
    // Switching page sets activePage directly and only touches the state; it is not recorded
    // through state_->edit.
    HRESULT Activate() override {
        return call("IVGPage.Activate", [&] {
            page();
            doc_->drawing.activePage = page_;
            state_->touch();
        });
    }
    HRESULT get_PositionX(double* out) override {
        return call("IVGPage.get_PositionX", [&] { *need(out) = toUnit(page().x, doc_->unit); });
    }
    HRESULT get_PositionY(double* out) override {
        return call("IVGPage.get_PositionY", [&] { *need(out) = toUnit(page().y, doc_->unit); });
    }

private:
    model::Page& page() { return livePage(doc_, page_); }

    // The check !(value > 0) also rejects NaN, and isfinite rejects infinity, so only a positive
    // finite length is converted to millimetres. The change goes through state_->edit under the
    // given label. Inside the edit the page is looked up again by id in the drawing the edit hands
    // over, instead of reusing the earlier reference.
    void resize(double value, double model::Page::*side, const std::u16string& step) {
        page();
        if (!(value > 0) || !std::isfinite(value))
            fail(E_INVALIDARG, u"a page side must be a positive length");
        const double mm = fromUnit(value, doc_->unit);
        state_->edit(*doc_, step,
                     [&](model::Drawing& d) { model::findPage(d, page_)->*side = mm; });
    }

    EntryPtr doc_;
    model::Id page_;
};

// A layer of a page, or, while a PowerClip is edited, its contents.
class LayerObject final : public ComObject<IVGLayer> {
public:
    // page_ and layer_ are copied from the source. For a PowerClip source, activeLayerObject
    // passes 0 for both, and only source_.shape is used.
    LayerObject(StatePtr state, EntryPtr doc, ShapeSource source)
        : ComObject(std::move(state)), doc_(doc), source_(source), page_(source.page),
          layer_(source.layer) {}

    // PowerClip contents have no layer name, so a fixed u"PowerClip" is returned, but only after
    // checking that the container shape still exists.
    HRESULT get_Name(BSTR* out) override {
        return call("IVGLayer.get_Name", [&] {
            need(out);
            if (isContents()) {
                liveShape(doc_, source_.shape);
                *out = allocBstr(u"PowerClip");
                return;
            }
            *out = allocBstr(layer().name);
        });
    }
    HRESULT get_Shapes(IVGShapes** out) override {
        return call("IVGLayer.get_Shapes", [&] {
            need(out);
            check();
            *out = newShapesObject(state_, doc_, source_);
        });
    }
    HRESULT Import(const char16_t* fileName, int32_t filter, IVGStructImportOptions* options,
                   IVGImportFilter** out) override {
        return call("IVGLayer.Import", [&] {
            need(out);
            check();
            *out = newImportFilterObject(state_, doc_, source_, fileName, filter, options);
        });
    }
    HRESULT CreateLineSegment(double x1, double y1, double x2, double y2, IVGShape** out) override {
        return call("IVGLayer.CreateLineSegment", [&] {
            need(out);
            check();
            *out = createLineSegment(state_, doc_, source_, x1, y1, x2, y2);
        });
    }
    // The model's Corners are built lower-left, lower-right, upper-right, upper-left, while the
    // parameters come upper-left first. The four radii are reordered here rather than passed
    // through.
    HRESULT CreateRectangle2(double x, double y, double width, double height,
                             double radiusUpperLeft, double radiusUpperRight,
                             double radiusLowerRight, double radiusLowerLeft,
                             IVGShape** out) override {
        return call("IVGLayer.CreateRectangle2", [&] {
            need(out);
            check();
            const model::Corners radii{radiusLowerLeft, radiusLowerRight, radiusUpperRight,
                                       radiusUpperLeft};
            *out = createRectangle(state_, doc_, source_, x, y, width, height, radii);
        });
    }
    HRESULT CreateEllipse2(double centerX, double centerY, double radius1, double radius2,
                           double startAngle, double endAngle, VARIANT_BOOL pie,
                           IVGShape** out) override {
        return call("IVGLayer.CreateEllipse2", [&] {
            need(out);
            check();
            *out = createEllipse(state_, doc_, source_, centerX, centerY, radius1, radius2,
                                 startAngle, endAngle, pie != VARIANT_FALSE);
        });
    }
    // The two unnamed int32_t parameters are ignored.
    HRESULT CreateArtisticText(double left, double bottom, const char16_t* text, int32_t, int32_t,
                               const char16_t* font, double size, int32_t bold, int32_t italic,
                               int32_t underline, int32_t alignment, IVGShape** out) override {
        return call("IVGLayer.CreateArtisticText", [&] {
            need(out);
            check();
            *out = createArtisticText(state_, doc_, source_, left, bottom, text, font, size, bold,
                                      italic, underline, alignment);
        });
    }

private:
    bool isContents() const { return source_.kind == ShapeSource::Kind::PowerClip; }
    // Existence check for whichever target this object has: the container shape for PowerClip
    // contents, the layer otherwise. Each creating method calls it first.
    void check() {
        if (isContents())
            liveShape(doc_, source_.shape);
        else
            layer();
    }
    // Finds the layer by id within its page; livePage fails first if the document or page is gone.
    model::Layer& layer() {
        model::Layer* l = model::findLayer(livePage(doc_, page_), layer_);
        if (!l)
            failGone();
        return *l;
    }

    EntryPtr doc_;
    ShapeSource source_;
    model::Id page_;
    model::Id layer_;
};

} // namespace

IVGDocuments* newDocumentsObject(const StatePtr& state) {
    return new DocumentsObject(state);
}

// Identity cache, called under the host lock. The cached object is reused only if tryAddRef
// succeeds; it fails when the count has reached zero and the object is being destroyed. In that
// case a new object replaces the entry, and the dying object's destructor then leaves the new
// entry alone.
IVGDocument* documentObject(const StatePtr& state, const EntryPtr& doc) {
    if (auto* known = static_cast<DocumentObject*>(doc->object); known && known->tryAddRef())
        return known;
    auto* fresh = new DocumentObject(state, doc);
    doc->object = fresh;
    return fresh;
}

// Unlike documents, windows, pages and layers are not cached: each call makes a new object, so two
// objects for the same page are distinct.
IVGWindow* newWindowObject(const StatePtr& state, const EntryPtr& doc) {
    return new WindowObject(state, doc);
}
IVGPages* newPagesObject(const StatePtr& state, const EntryPtr& doc) {
    return new PagesObject(state, doc);
}
IVGPage* newPageObject(const StatePtr& state, const EntryPtr& doc, model::Id page) {
    return new PageObject(state, doc, page);
}
IVGLayer* newLayerObject(const StatePtr& state, const EntryPtr& doc, model::Id page,
                         model::Id layer) {
    return new LayerObject(state, doc, ShapeSource{ShapeSource::Kind::Layer, page, layer});
}

// While PowerClips are being edited, the innermost one (the back of clipEditing) acts as the
// active layer, provided its container shape still exists. Otherwise the active page's active
// layer is used.
IVGLayer* activeLayerObject(const StatePtr& state, const EntryPtr& doc) {
    DocumentEntry& d = openDocument(doc);
    if (!d.clipEditing.empty()) {
        const model::Id container = d.clipEditing.back();
        liveShape(doc, container);
        return new LayerObject(state, doc,
                               ShapeSource{ShapeSource::Kind::PowerClip, 0, 0, container});
    }
    const model::Page& page = livePage(doc, d.drawing.activePage);
    return newLayerObject(state, doc, page.id, page.activeLayer);
}

} // namespace mosvik::host
