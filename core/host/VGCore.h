// The host's automation object model, as far as the plug-in uses it: one
// interface per kind of host object, methods named after their roles.
//
// Conventions (every interface below):
// - Each method returns a status; a failure leaves out parameters untouched
//   and the host's IHostErrorInfo describes it. Call sites turn failures into
//   HostError with check() (HostError.h) or use the helpers of HostOps.h.
// - Property reads deliver the value through an out parameter. An interface
//   pointer delivered that way carries one reference for the caller; a null
//   pointer with S_OK means "none" (no active document, say).
// - Booleans are 16-bit (true = -1). Texts are UTF-16 (HostText.h).
// - Collections number their items from 1.
// - Lengths and positions are in the document's current unit (SetUnit).
//   Page coordinates have y growing upwards.
// - Threads: the host serialises every call with one lock, so any thread may
//   call any method; event sinks are called on the host's user-interface
//   thread.
#pragma once

#include "ComTypes.h"

namespace mosvik::com {

struct IVGApplication;
struct IVGDocuments;
struct IVGDocument;
struct IVGPages;
struct IVGPage;
struct IVGLayer;
struct IVGShapes;
struct IVGShape;
struct IVGShapeRange;
struct IVGColor;
struct IVGFill;
struct IVGOutline;
struct IVGWindow;
struct IVGAppWindow;
struct IVGRect;
struct ICUICommandBars;
struct ICUICommandBar;
struct IVGStructExportOptions;
struct IVGExportFilter;
struct IVGBitmap;
struct IVGPowerClip;
struct IVGFountainFill;
struct IVGFountainColors;
struct IVGFountainColor;
struct IVGStructSaveAsOptions;
struct IVGStructImportOptions;
struct IVGImportFilter;
struct IVGOutlineStyle;
struct IVGText;
struct IVGTextRange;

// Shape type codes. 3, 5 and 6 are the host's; the rest are this host's own.
enum ShapeType : int32_t {
    ShapeNone = 0,
    ShapeRectangle = 1,
    ShapeEllipse = 2,
    ShapeCurve = 3,
    ShapeGroup = 4,
    ShapeBitmap = 5,
    ShapeText = 6,
    ShapePowerClip = 7,
};

// Measuring units.
enum Unit : int32_t {
    UnitInches = 1,
    UnitMillimetres = 3,
    UnitPixels = 5, // 1/300 inch: the document resolution is 300 dpi
    UnitPoints = 8,
};

// Colour models. RGB is the host's code 5.
enum ColorModel : int32_t {
    ColorModelNone = 0,
    ColorModelCMYK = 2,
    ColorModelGray = 4,
    ColorModelRGB = 5,
    ColorModelRegistration = 20,
};

enum FillType : int32_t {
    FillNone = 0,
    FillUniform = 1,
    FillFountain = 2,
};

// Codes of AlignAndDistribute. AlignHCenter, AlignVCenter and AlignToPage
// centre shapes on their page.
enum AlignHorizontal : int32_t {
    AlignHNone = 0,
    AlignLeft = 1,
    AlignRight = 2,
    AlignHCenter = 3,
};
enum AlignVertical : int32_t {
    AlignVNone = 0,
    AlignTop = 1,
    AlignBottom = 2,
    AlignVCenter = 3,
};
enum AlignTo : int32_t {
    AlignToLastSelected = 0,  // the shape selected last stays; the others align to it
    AlignToFirstSelected = 1, // the same with the shape selected first
    AlignToPage = 2,          // the page's edges, or its centre
    AlignToPoint = 3,         // (pointX, pointY) in the document's unit
};

struct IVGApplication : IDispatch {
    virtual HRESULT get_Documents(IVGDocuments** out) = 0;
    virtual HRESULT get_ActiveDocument(IVGDocument** out) = 0;
    virtual HRESULT get_ActivePage(IVGPage** out) = 0;
    virtual HRESULT get_ActiveLayer(IVGLayer** out) = 0;
    virtual HRESULT get_ActiveSelection(IVGShape** out) = 0;
    virtual HRESULT get_VersionMajor(int32_t* out) = 0;
    virtual HRESULT get_AppWindow(IVGAppWindow** out) = 0;
    virtual HRESULT get_Optimization(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Optimization(VARIANT_BOOL value) = 0;
    virtual HRESULT Refresh() = 0;
    // Registers `sink` for the numbered application events; the host holds a
    // reference on it until UnadviseEvents.
    virtual HRESULT AdviseEvents(IDispatch* sink, int32_t* cookie) = 0;
    virtual HRESULT UnadviseEvents(int32_t cookie) = 0;
    // A rectangle value (not a shape).
    virtual HRESULT CreateRect(double x, double y, double width, double height, IVGRect** out) = 0;
    virtual HRESULT AddPluginCommand(const char16_t* commandId, const char16_t* caption,
                                     const char16_t* tooltip, VARIANT_BOOL* out) = 0;
    virtual HRESULT RemovePluginCommand(const char16_t* commandId, VARIANT_BOOL* out) = 0;
    virtual HRESULT get_CommandBars(ICUICommandBars** out) = 0;
    virtual HRESULT ImportWorkspace(const char16_t* fileName) = 0;
    // A new, independent set of bitmap export options at their defaults
    // (docs/export.md).
    virtual HRESULT CreateStructExportOptions(IVGStructExportOptions** out) = 0;
    // The active document's selected shapes as one range (empty when none
    // is selected); its box gives the selection's position and size.
    virtual HRESULT get_ActiveSelectionRange(IVGShapeRange** out) = 0;
    // The shape the user acted on last: the active document's shape
    // selected last (null when nothing is selected or no document is open).
    virtual HRESULT get_ActiveShape(IVGShape** out) = 0;
    // New, independent save and import options at their defaults.
    virtual HRESULT CreateStructSaveAsOptions(IVGStructSaveAsOptions** out) = 0;
    virtual HRESULT CreateStructImportOptions(IVGStructImportOptions** out) = 0;
    // A new, empty shape range of the active document, to be filled with
    // Add; it refers to shapes, it does not hold them.
    virtual HRESULT CreateShapeRange(IVGShapeRange** out) = 0;
    // New colours, values of their own: CMYK with each ink 0..100, and the
    // registration colour (every separation at full strength).
    virtual HRESULT CreateCMYKColor(double cyan, double magenta, double yellow, double black,
                                    IVGColor** out) = 0;
    virtual HRESULT CreateRegistrationColor(IVGColor** out) = 0;
    // An outline style of `dashCount` dashes (1..16) from the integer array
    // dashes[lowerBound..upperBound] (its first element at dashes[0]): each
    // element gives a dash's length in outline widths, 0 or missing the
    // host's own length; docs/host.md gives the pattern.
    virtual HRESULT CreateOutlineStyle(int32_t dashCount, const int32_t* dashes, int32_t lowerBound,
                                       int32_t upperBound, IVGOutlineStyle** out) = 0;
};

struct IVGDocuments : IDispatch {
    virtual HRESULT get_Count(int32_t* out) = 0;
    virtual HRESULT get_Item(int32_t index, IVGDocument** out) = 0;
};

struct IVGDocument : IDispatch {
    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT get_Pages(IVGPages** out) = 0;
    virtual HRESULT get_ActivePage(IVGPage** out) = 0;
    virtual HRESULT get_ActiveLayer(IVGLayer** out) = 0;
    virtual HRESULT get_Selection(IVGShape** out) = 0;
    virtual HRESULT get_Unit(int32_t* out) = 0;
    virtual HRESULT put_Unit(int32_t unit) = 0;
    // Opens one undo step named `name`; changes until EndCommandGroup undo
    // together. Groups nest; the outermost one makes the step.
    virtual HRESULT BeginCommandGroup(const char16_t* name) = 0;
    virtual HRESULT EndCommandGroup() = 0;
    virtual HRESULT Undo(int32_t levels) = 0;
    virtual HRESULT Redo(int32_t levels) = 0;
    virtual HRESULT Activate() = 0;
    // Exports to the bitmap file `fileName` (an existing file is replaced):
    // `filter` 774 JPG, 773 GIF, 802 PNG, 769 BMP, 788 PSD; `range` 1 = the
    // content of the document's current page (clipped to the options' export
    // area when one is set), 2 = the selected shapes alone. `options` is
    // required; `paletteOptions` must be null. Checks its arguments and keeps
    // them in the returned handle; the file is written by its Finish().
    virtual HRESULT ExportEx(const char16_t* fileName, int32_t filter, int32_t range,
                             IVGStructExportOptions* options, IDispatch* paletteOptions,
                             IVGExportFilter** out) = 0;
    // The same with the options given one by one: image type, size in
    // pixels (0 = from the extent), resolutions, anti-aliasing, and the
    // switches of IVGStructExportOptions; `dithered` is accepted and has no
    // effect (no palette is dithered); `exportArea` may be null.
    virtual HRESULT ExportBitmap(const char16_t* fileName, int32_t filter, int32_t range,
                                 int32_t imageType, int32_t width, int32_t height,
                                 int32_t resolutionX, int32_t resolutionY, int32_t antiAliasing,
                                 VARIANT_BOOL dithered, VARIANT_BOOL transparentBG,
                                 VARIANT_BOOL useColorProfile, VARIANT_BOOL maintainLayers,
                                 int32_t compression, IDispatch* paletteOptions,
                                 IVGRect* exportArea, IVGExportFilter** out) = 0;
    // The selected shapes as a range, in the order they were selected.
    virtual HRESULT get_SelectionRange(IVGShapeRange** out) = 0;
    // Writes the document to `fileName` in the host's drawing format with
    // the options' file version; the document then belongs to that file.
    // `options` null writes the host's own version.
    virtual HRESULT SaveAs(const char16_t* fileName, IVGStructSaveAsOptions* options) = 0;
    // The shapes a user can select now: the top-level shapes of the active
    // page's visible layers, front first (a live collection).
    virtual HRESULT get_SelectableShapes(IVGShapes** out) = 0;
    // When true, Move, Rotate and setting a size act on a duplicate of the
    // shape, made in front of it, and leave the shape itself as it was.
    // Default false.
    virtual HRESULT get_ApplyToDuplicate(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_ApplyToDuplicate(VARIANT_BOOL value) = 0;
};

struct IVGPages : IDispatch {
    virtual HRESULT get_Count(int32_t* out) = 0;
    virtual HRESULT get_Item(int32_t index, IVGPage** out) = 0;
};

struct IVGPage : IDispatch {
    virtual HRESULT get_Index(int32_t* out) = 0;
    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT get_Shapes(IVGShapes** out) = 0;
    virtual HRESULT get_SizeWidth(double* out) = 0;
    virtual HRESULT put_SizeWidth(double value) = 0;
    virtual HRESULT get_SizeHeight(double* out) = 0;
    virtual HRESULT put_SizeHeight(double value) = 0;
    virtual HRESULT Activate() = 0;
    // Bottom-left corner of the page in the document's coordinates and unit.
    virtual HRESULT get_PositionX(double* out) = 0;
    virtual HRESULT get_PositionY(double* out) = 0;
};

// A layer of a page; while a PowerClip's contents are being edited
// (IVGPowerClip::EnterEditMode) the active layer stands for those contents.
struct IVGLayer : IDispatch {
    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT get_Shapes(IVGShapes** out) = 0;
    // Reads a picture file into this layer: filter 788 PSD as one bitmap
    // shape, filter 1345 SVG as one group of the shapes of its first page,
    // centred on the active page (options unused). What came in becomes the
    // document's selection and active shape. The file is read by the
    // handle's Finish().
    virtual HRESULT Import(const char16_t* fileName, int32_t filter,
                           IVGStructImportOptions* options, IVGImportFilter** out) = 0;
    // New shapes on this layer (in front of its others), in the document's
    // unit, no fill, the host's default outline (0.2 mm in CMYK black):
    // a straight line from (x1, y1) to (x2, y2);
    virtual HRESULT CreateLineSegment(double x1, double y1, double x2, double y2,
                                      IVGShape** out) = 0;
    // a rectangle with its lower-left corner at (x, y) and corner radii,
    // each at most half the shorter side;
    virtual HRESULT CreateRectangle2(double x, double y, double width, double height,
                                     double radiusUpperLeft, double radiusUpperRight,
                                     double radiusLowerRight, double radiusLowerLeft,
                                     IVGShape** out) = 0;
    // an ellipse by its centre and radii (radius2 0: a circle); equal start
    // and end angles make it whole, else it is the arc from start to end
    // (degrees, 0 along +x, counter-clockwise), closed through the centre
    // with `pie`;
    virtual HRESULT CreateEllipse2(double centerX, double centerY, double radius1, double radius2,
                                   double startAngle, double endAngle, VARIANT_BOOL pie,
                                   IVGShape** out) = 0;
    // an artistic text with its box's left at `left` and bottom at
    // `bottom`, filled black. Optional attributes, each with its value for
    // "unspecified": language 0, character set -1, font null or empty (the
    // host's default font), size below 0 (12 points), bold and italic -2
    // (else 0 off, 1 on), underline 7 (else 0 none, 1 single), alignment 6
    // (else 1 left, the one alignment of this host).
    virtual HRESULT CreateArtisticText(double left, double bottom, const char16_t* text,
                                       int32_t language, int32_t charSet, const char16_t* font,
                                       double size, int32_t bold, int32_t italic, int32_t underline,
                                       int32_t alignment, IVGShape** out) = 0;
};

struct IVGShapes : IDispatch {
    virtual HRESULT get_Count(int32_t* out) = 0;
    virtual HRESULT get_Item(int32_t index, IVGShape** out) = 0;
    virtual HRESULT All(IVGShapeRange** out) = 0;
    // The shapes of the collection that match, front first; with
    // `recursive` a group's members (at any depth) follow the group.
    // `name` null or empty: any name; `type` 0 (ShapeNone): any type;
    // `query` null or empty: no query, else a condition of the query
    // language (docs/host.md), e.g. "@com.PowerClip <> null".
    virtual HRESULT FindShapes(const char16_t* name, int32_t type, VARIANT_BOOL recursive,
                               const char16_t* query, IVGShapeRange** out) = 0;
};

struct IVGShapeRange : IDispatch {
    virtual HRESULT get_Count(int32_t* out) = 0;
    virtual HRESULT get_Item(int32_t index, IVGShape** out) = 0;
    virtual HRESULT get_SizeWidth(double* out) = 0;
    virtual HRESULT get_SizeHeight(double* out) = 0;
    virtual HRESULT Group(IVGShape** out) = 0;
    // Aligns the shapes as the codes above say. To the page or a point they
    // move as one block (their common box is aligned); to a selected shape
    // each of them aligns to it. distributeArea (0..2), useOutline,
    // textAlignOrigin (0..2) and distributeRect are checked, not used.
    virtual HRESULT AlignAndDistribute(int32_t horizontalMode, int32_t verticalMode,
                                       int32_t alignTo, int32_t distributeArea,
                                       VARIANT_BOOL useOutline, int32_t textAlignOrigin,
                                       double pointX, double pointY, IVGRect* distributeRect) = 0;
    // Makes the range's shapes the document's selection, in range order.
    virtual HRESULT CreateSelection() = 0;
    // Bottom-left corner of the range's common box (document unit); 0 for
    // an empty range.
    virtual HRESULT get_PositionX(double* out) = 0;
    virtual HRESULT get_PositionY(double* out) = 0;
    // Removes the range's shapes (with what lies inside them) from the
    // drawing; shapes already gone are passed over.
    virtual HRESULT Delete() = 0;
    // Adds a shape of the same document at the end (once: a shape already
    // in the range stays where it is; the selection shape adds the shapes
    // selected then); RemoveAll empties the range. Neither changes the
    // drawing.
    virtual HRESULT Add(IVGShape* shape) = 0;
    virtual HRESULT RemoveAll() = 0;
    // Sets the outline of every shape of the range: `width` below 0, a null
    // colour or a null style leave that attribute as it is.
    virtual HRESULT SetOutlineProperties(double width, IVGColor* color, IVGOutlineStyle* style) = 0;
};

struct IVGShape : IDispatch {
    virtual HRESULT get_Type(int32_t* out) = 0;
    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT get_PositionX(double* out) = 0;
    virtual HRESULT get_PositionY(double* out) = 0;
    virtual HRESULT get_SizeWidth(double* out) = 0;
    virtual HRESULT get_SizeHeight(double* out) = 0;
    virtual HRESULT get_Selected(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_Fill(IVGFill** out) = 0;
    virtual HRESULT get_Outline(IVGOutline** out) = 0;
    // The shapes inside a group, or the selected shapes of a selection shape.
    virtual HRESULT get_Shapes(IVGShapes** out) = 0;
    virtual HRESULT AddToSelection() = 0;
    // Puts a group's members back in its place; `out` gets them, front first.
    virtual HRESULT Ungroup(IVGShapeRange** out) = 0;
    // As IVGShapeRange::AlignAndDistribute, for this shape (or the selection).
    virtual HRESULT AlignAndDistribute(int32_t horizontalMode, int32_t verticalMode,
                                       int32_t alignTo, int32_t distributeArea,
                                       VARIANT_BOOL useOutline, int32_t textAlignOrigin,
                                       double pointX, double pointY, IVGRect* distributeRect) = 0;
    // Replaces the shape's geometry by curves of the same look: text by its
    // glyph outlines, rectangles and ellipses by their paths. Fill,
    // outline, matrix, PowerClip contents and place stay. Curves, groups and
    // bitmaps are left as they are.
    virtual HRESULT ConvertToCurves() = 0;
    // The shape's PowerClip, null when it carries no contents.
    virtual HRESULT get_PowerClip(IVGPowerClip** out) = 0;
    // The picture of a bitmap shape; fails for other shapes.
    virtual HRESULT get_Bitmap(IVGBitmap** out) = 0;
    // Replaces the shape by a bitmap of how it looks (members and contents
    // included) at `resolution` dpi in image mode `mode` (the codes of
    // IVGStructExportOptions::put_ImageType), covering its box on the page,
    // in its place in the stacking order; `out` gets the new shape.
    // `transparent` false paints a white background; `antiAliasing` 0 or 1;
    // `dithered`, `useColorProfile`, `alwaysOverprintBlack` and
    // `overprintBlackLimit` (0..100) are checked and kept for print only.
    virtual HRESULT ConvertToBitmapEx(int32_t mode, VARIANT_BOOL dithered, VARIANT_BOOL transparent,
                                      int32_t resolution, int32_t antiAliasing,
                                      VARIANT_BOOL useColorProfile,
                                      VARIANT_BOOL alwaysOverprintBlack,
                                      int32_t overprintBlackLimit, IVGShape** out) = 0;
    // The shape's transformation: it maps the shape's untransformed
    // geometry to its place, (x, y) -> (d11 x + d21 y + tx, d12 x + d22 y
    // + ty); tx and ty in the document's unit.
    virtual HRESULT GetMatrix(double* d11, double* d12, double* d21, double* d22, double* tx,
                              double* ty) = 0;
    virtual HRESULT SetMatrix(double d11, double d12, double d21, double d22, double tx,
                              double ty) = 0;
    // Sets the transformation to the identity: the shape shows its
    // untransformed geometry.
    virtual HRESULT ClearTransformations() = 0;
    // Makes this shape alone the document's selection.
    virtual HRESULT CreateSelection() = 0;
    // A copy of the shape (with its members and contents) moved by (dx, dy)
    // of the document's unit, in front of it. This and the transformations
    // below act on one shape: the selection shape refuses them.
    virtual HRESULT Duplicate(double dx, double dy, IVGShape** out) = 0;
    // Moves by (dx, dy) of the document's unit.
    virtual HRESULT Move(double dx, double dy) = 0;
    // Turns by `angle` degrees (positive counter-clockwise) about the
    // centre of the shape's box.
    virtual HRESULT Rotate(double angle) = 0;
    // Scales the shape to this width (height) of its box, its box's
    // lower-left corner staying where it is; the size must be above 0.
    virtual HRESULT put_SizeWidth(double value) = 0;
    virtual HRESULT put_SizeHeight(double value) = 0;
    // The box of the shape (the selection shape: of the selected shapes
    // together), with `useOutline` widened by half of every outline's
    // width; all 0 for an empty selection.
    virtual HRESULT GetBoundingBox(double* x, double* y, double* width, double* height,
                                   VARIANT_BOOL useOutline) = 0;
    // The text of an artistic text shape; fails for other shapes.
    virtual HRESULT get_Text(IVGText** out) = 0;
};

// A colour. One obtained from a fill, a fountain stop or an outline stands
// for the colour at that place: it reads the colour there when asked, and
// a conversion changes the drawing (one undo step, or part of the open
// command group).
struct IVGColor : IDispatch {
    virtual HRESULT get_Type(int32_t* out) = 0;
    virtual HRESULT get_Name(BSTR* out) = 0;
    // RGB (model 5) to CMYK through the host's colour profiles (relative
    // colorimetric, black point compensation); gray by its look,
    // registration to 100/100/100/100; CMYK and colours without values
    // stay as they are.
    virtual HRESULT ConvertToCMYK() = 0;
};

struct IVGFill : IDispatch {
    virtual HRESULT get_Type(int32_t* out) = 0;
    virtual HRESULT get_UniformColor(IVGColor** out) = 0;
    // The fountain of a fill of type 2; fails for other fills.
    virtual HRESULT get_Fountain(IVGFountainFill** out) = 0;
    virtual HRESULT ApplyNoFill() = 0;
    // Fills with a copy of `color` (a colour made by this host).
    virtual HRESULT ApplyUniformFill(IVGColor* color) = 0;
};

struct IVGFountainFill : IDispatch {
    virtual HRESULT get_Colors(IVGFountainColors** out) = 0;
};

// A fountain's colour stops; unlike other collections they count from 0.
struct IVGFountainColors : IDispatch {
    virtual HRESULT get_Count(int32_t* out) = 0;
    virtual HRESULT get_Item(int32_t index, IVGFountainColor** out) = 0;
};

struct IVGFountainColor : IDispatch {
    // 0..100 along the fountain.
    virtual HRESULT get_Position(int32_t* out) = 0;
    virtual HRESULT get_Color(IVGColor** out) = 0;
};

// The picture of a bitmap shape.
struct IVGBitmap : IDispatch {
    // Image type code (as IVGStructExportOptions::put_ImageType).
    virtual HRESULT get_Mode(int32_t* out) = 0;
    // Size in pixels.
    virtual HRESULT get_SizeWidth(int32_t* out) = 0;
    virtual HRESULT get_SizeHeight(int32_t* out) = 0;
    // Dots per inch as the bitmap reports them, rounded.
    virtual HRESULT get_ResolutionX(int32_t* out) = 0;
    virtual HRESULT get_ResolutionY(int32_t* out) = 0;
    // Converts the picture to image mode 1 (grayscale), 4 (RGB) or 5 (CMYK,
    // through the host's colour profiles) in place; the shape stays.
    virtual HRESULT ConvertTo(int32_t mode) = 0;
};

// The contents clipped to a shape's outline.
struct IVGPowerClip : IDispatch {
    // The contents, front first.
    virtual HRESULT get_Shapes(IVGShapes** out) = 0;
    // While editing, the active layer (of the application and of the
    // document) stands for the contents, so shapes created or imported
    // there go into them. Edits nest; LeaveEditMode ends the innermost and
    // fails when this PowerClip is not the one being edited.
    virtual HRESULT EnterEditMode() = 0;
    virtual HRESULT LeaveEditMode() = 0;
};

// Options of IVGDocument::SaveAs, a value owned by whoever created it.
struct IVGStructSaveAsOptions : IDispatch {
    // The file version: a host major version, 14 to 18 (default 18).
    virtual HRESULT get_Version(int32_t* out) = 0;
    virtual HRESULT put_Version(int32_t value) = 0;
};

// Options of IVGLayer::Import, a value owned by whoever created it.
struct IVGStructImportOptions : IDispatch {
    // Dots per inch the imported bitmap reports; 0 (the default): its own,
    // the pixels over the size it is placed at.
    virtual HRESULT get_Resolution(int32_t* out) = 0;
    virtual HRESULT put_Resolution(int32_t value) = 0;
    // True: the picture takes the untransformed box and the stacking place
    // of the one selected shape (in front of it, in its list) instead of
    // its own size at the page's origin on the layer. Default false.
    virtual HRESULT get_FitToSelection(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_FitToSelection(VARIANT_BOOL value) = 0;
};

// One prepared import (IVGLayer::Import).
struct IVGImportFilter : IDispatch {
    // Reads the file and places the picture. A failure changes nothing; a
    // second call fails.
    virtual HRESULT Finish() = 0;
};

struct IVGOutline : IDispatch {
    virtual HRESULT get_Width(double* out) = 0;
    virtual HRESULT get_Color(IVGColor** out) = 0;
    // Width in the document's unit, 0 or more (0: no outline drawn).
    virtual HRESULT put_Width(double value) = 0;
    // A copy of `color` (a colour made by this host).
    virtual HRESULT put_Color(IVGColor* color) = 0;
    // As IVGShapeRange::SetOutlineProperties, for this shape.
    virtual HRESULT SetProperties(double width, IVGColor* color, IVGOutlineStyle* style) = 0;
    // No outline: width 0, no colour, solid.
    virtual HRESULT SetNoOutline() = 0;
};

// A dash pattern for outlines; a value owned by whoever created it.
struct IVGOutlineStyle : IDispatch {
    virtual HRESULT get_DashCount(int32_t* out) = 0;
};

// The text of an artistic text shape.
struct IVGText : IDispatch {
    // A part of the text by selector: 2 is the whole text (the one part
    // this host offers; other selectors fail).
    virtual HRESULT get_Range(int32_t selector, IVGTextRange** out) = 0;
};

struct IVGTextRange : IDispatch {
    // Font (null or empty: unchanged), size in points (below 0:
    // unchanged), bold and italic (0 off, 1 on, -2 unchanged), underline
    // (0 none, 1 single, 7 unchanged). The text's box follows its new
    // extent; a scaling the shape had stays.
    virtual HRESULT SetCharAttributes(const char16_t* font, double size, int32_t bold,
                                      int32_t italic, int32_t underline) = 0;
    // Alignment: 1 left (this host's one alignment), 6 unchanged.
    virtual HRESULT SetParaAttributes(int32_t alignment) = 0;
    // Replaces the text; the box follows as above.
    virtual HRESULT put_Text(const char16_t* text) = 0;
};

// A document's window, as application events pass it.
struct IVGWindow : IDispatch {
    virtual HRESULT get_Caption(BSTR* out) = 0;
};

// The host's main window.
struct IVGAppWindow : IDispatch {
    // Native handle, a 32-bit integer; 0 when the host has no window.
    virtual HRESULT get_Handle(int32_t* out) = 0;
};

struct IVGRect : IDispatch {
    virtual HRESULT get_x(double* out) = 0;
    virtual HRESULT put_x(double value) = 0;
    virtual HRESULT get_y(double* out) = 0;
    virtual HRESULT put_y(double value) = 0;
    virtual HRESULT get_Width(double* out) = 0;
    virtual HRESULT put_Width(double value) = 0;
    virtual HRESULT get_Height(double* out) = 0;
    virtual HRESULT put_Height(double value) = 0;
};

struct ICUICommandBars : IDispatch {
    virtual HRESULT get_Count(int32_t* out) = 0;
    // By 1-based index or, when `name` is not null, by the bar's name; fails
    // when there is no such bar.
    virtual HRESULT get_Item(int32_t index, ICUICommandBar** out) = 0;
    virtual HRESULT get_ItemByName(const char16_t* name, ICUICommandBar** out) = 0;
};

struct ICUICommandBar : IDispatch {
    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT get_Caption(BSTR* out) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    virtual HRESULT Delete() = 0;
};

// The options of one bitmap export; a value object owned by whoever created
// it. Defaults: anti-aliasing 0, image type 4 (RGB), compression 0, every
// switch false, resolution 72 × 72 dpi, size 0 × 0, no export area.
struct IVGStructExportOptions : IDispatch {
    // 0 none, 1 smooth edges.
    virtual HRESULT get_AntiAliasingType(int32_t* out) = 0;
    virtual HRESULT put_AntiAliasingType(int32_t value) = 0;
    // Colour mode: 0 black and white, 1 grayscale, 2 paletted, 3 16-bit,
    // 4 RGB, 5 CMYK, 6 duotone, 7 colour model, 8 CMYK multichannel, 9 RGB
    // multichannel, 10 spot multichannel. A file type that cannot hold the
    // mode gets the nearest one it can.
    virtual HRESULT get_ImageType(int32_t* out) = 0;
    virtual HRESULT put_ImageType(int32_t value) = 0;
    // 0 none, 1 LZW, 2 PackBits, 3 Huffman, 4 CCITT3 1d, 5 CCITT3 2d,
    // 6 CCITT4, 7 RLE LW, 8 ZIP, 9 JPEG; a file type ignores codes it lacks.
    virtual HRESULT get_Compression(int32_t* out) = 0;
    virtual HRESULT put_Compression(int32_t value) = 0;
    // Convert colours through the user's colour profile.
    virtual HRESULT get_UseColorProfile(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_UseColorProfile(VARIANT_BOOL value) = 0;
    // Transparent instead of white background (GIF, PNG, PSD).
    virtual HRESULT get_TransparentBG(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_TransparentBG(VARIANT_BOOL value) = 0;
    // Black objects overprint what lies under them.
    virtual HRESULT get_AlwaysOverprintBlack(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_AlwaysOverprintBlack(VARIANT_BOOL value) = 0;
    // One image layer per drawing layer (PSD).
    virtual HRESULT get_MaintainLayers(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_MaintainLayers(VARIANT_BOOL value) = 0;
    // Dots per inch, 1 or more; written into the file.
    virtual HRESULT get_ResolutionX(int32_t* out) = 0;
    virtual HRESULT put_ResolutionX(int32_t value) = 0;
    virtual HRESULT get_ResolutionY(int32_t* out) = 0;
    virtual HRESULT put_ResolutionY(int32_t value) = 0;
    // Image size in pixels; 0 = from the exported extent and the resolution
    // (extent in inches × dpi). Negative values are refused.
    virtual HRESULT get_SizeX(int32_t* out) = 0;
    virtual HRESULT put_SizeX(int32_t value) = 0;
    virtual HRESULT get_SizeY(int32_t* out) = 0;
    virtual HRESULT put_SizeY(int32_t value) = 0;
    // The region exported, in the document's unit and coordinates (x, y the
    // bottom-left corner). put copies the rectangle's values, null clears
    // it; get delivers a new rectangle, or null when none is set.
    virtual HRESULT get_ExportArea(IVGRect** out) = 0;
    virtual HRESULT put_ExportArea(IVGRect* value) = 0;
};

// One prepared bitmap export (IVGDocument::ExportEx).
struct IVGExportFilter : IDispatch {
    // Renders and writes the file, replacing an existing one. A failure
    // leaves no file of that name behind (nor a partial one). A second call
    // fails; a handle released unfinished writes nothing.
    virtual HRESULT Finish() = 0;
};

// Interface identities of the host objects (this host's own).
#define MOSVIK_HOST_IID(n)                                                                         \
    {                                                                                              \
        0x6d6f7376, 0x696b, 0x0002, {                                                              \
            0x80, 0, 0, 0, 0, 0, 0, n                                                              \
        }                                                                                          \
    }
constexpr GUID IID_IVGApplication = MOSVIK_HOST_IID(0x01);
constexpr GUID IID_IVGDocuments = MOSVIK_HOST_IID(0x02);
constexpr GUID IID_IVGDocument = MOSVIK_HOST_IID(0x03);
constexpr GUID IID_IVGPages = MOSVIK_HOST_IID(0x04);
constexpr GUID IID_IVGPage = MOSVIK_HOST_IID(0x05);
constexpr GUID IID_IVGLayer = MOSVIK_HOST_IID(0x06);
constexpr GUID IID_IVGShapes = MOSVIK_HOST_IID(0x07);
constexpr GUID IID_IVGShape = MOSVIK_HOST_IID(0x08);
constexpr GUID IID_IVGShapeRange = MOSVIK_HOST_IID(0x09);
constexpr GUID IID_IVGColor = MOSVIK_HOST_IID(0x0a);
constexpr GUID IID_IVGFill = MOSVIK_HOST_IID(0x0b);
constexpr GUID IID_IVGOutline = MOSVIK_HOST_IID(0x0c);
constexpr GUID IID_IVGWindow = MOSVIK_HOST_IID(0x0d);
constexpr GUID IID_IVGAppWindow = MOSVIK_HOST_IID(0x0e);
constexpr GUID IID_IVGRect = MOSVIK_HOST_IID(0x0f);
constexpr GUID IID_ICUICommandBars = MOSVIK_HOST_IID(0x10);
constexpr GUID IID_ICUICommandBar = MOSVIK_HOST_IID(0x11);
// Bitmap export, kept apart from the identities above.
constexpr GUID IID_IVGStructExportOptions = MOSVIK_HOST_IID(0x20);
constexpr GUID IID_IVGExportFilter = MOSVIK_HOST_IID(0x21);
constexpr GUID IID_IVGBitmap = MOSVIK_HOST_IID(0x22);
constexpr GUID IID_IVGPowerClip = MOSVIK_HOST_IID(0x23);
constexpr GUID IID_IVGFountainFill = MOSVIK_HOST_IID(0x24);
constexpr GUID IID_IVGFountainColors = MOSVIK_HOST_IID(0x25);
constexpr GUID IID_IVGFountainColor = MOSVIK_HOST_IID(0x26);
constexpr GUID IID_IVGStructSaveAsOptions = MOSVIK_HOST_IID(0x27);
constexpr GUID IID_IVGStructImportOptions = MOSVIK_HOST_IID(0x28);
constexpr GUID IID_IVGImportFilter = MOSVIK_HOST_IID(0x29);
constexpr GUID IID_IVGOutlineStyle = MOSVIK_HOST_IID(0x2a);
constexpr GUID IID_IVGText = MOSVIK_HOST_IID(0x2b);
constexpr GUID IID_IVGTextRange = MOSVIK_HOST_IID(0x2c);
#undef MOSVIK_HOST_IID

} // namespace mosvik::com
