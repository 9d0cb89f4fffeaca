/*
 * Prepares a page's content for print through the host's automation interfaces: text to curves,
 * RGB fills, outlines and optionally bitmaps to CMYK, and bitmaps above CompressedResolution
 * re-rendered at it. Each routine gathers shapes from a collection with FindShapes, walks the
 * range by index from 1, and then calls itself on the contents of every shape carrying a
 * PowerClip, so nested clips are handled at any depth. ForEachChosenPage activates each page
 * before passing its shapes on. CompressBitmapsIn reaches clip contents through edit mode and the
 * active layer, and TContentEditing makes sure edit mode is left again.
 */
#include "ConvertRuns.h"

#include "core/host/HostError.h"
#include "core/host/HostOps.h"

namespace mosvik::convert {

using namespace com;

namespace {

// Selects shapes whose PowerClip is not null; used with ShapeNone so that any shape type may
// match.
const char16_t* const PowerClipQuery = u"@com.PowerClip <> null";

// ShapeNone with a null query asks for every shape; each host result goes through check, and the
// range through required.
ComPtr<IVGShapeRange> find(IVGShapes* shapes, int32_t type, const char16_t* query) {
    ComPtr<IVGShapeRange> range;
    check(shapes, shapes->FindShapes(nullptr, type, VARIANT_TRUE, query, range.put()));
    return host_ops::required(std::move(range), u"没有找到对象");
}

int32_t countOf(IVGShapeRange* range) {
    int32_t n = 0;
    check(range, range->get_Count(&n));
    return n;
}

// Shape ranges are indexed from 1, as every loop over them here runs from 1 to the count.
ComPtr<IVGShape> itemOf(IVGShapeRange* range, int32_t index) {
    ComPtr<IVGShape> shape;
    check(range, range->get_Item(index, shape.put()));
    return host_ops::required(std::move(shape), u"没有找到对象");
}

// The contents of every shape of the collection that carries a PowerClip,
// in the order found.
void forEachPowerClip(IVGShapes* shapes, const std::function<void(IVGPowerClip*)>& work) {
    // Only the carriers are found here; their contents are searched again by the work they are
    // handed.
    auto carriers = find(shapes, ShapeNone, PowerClipQuery);
    const int32_t n = countOf(carriers.get());
    for (int32_t i = 1; i <= n; ++i) {
        auto shape = itemOf(carriers.get(), i);
        ComPtr<IVGPowerClip> clip;
        check(shape, shape->get_PowerClip(clip.put()));
        if (clip)
            work(clip.get());
    }
}

ComPtr<IVGShapes> contentsOf(IVGPowerClip* clip) {
    ComPtr<IVGShapes> shapes;
    check(clip, clip->get_Shapes(shapes.put()));
    return host_ops::required(std::move(shapes), u"没有找到对象");
}

// Only colours reported as RGB are converted, in place on the colour object; any other model is
// left as it is.
void convertIfRgb(IVGColor* colour) {
    int32_t model = 0;
    check(colour, colour->get_Type(&model));
    if (model == ColorModelRGB)
        check(colour, colour->ConvertToCMYK());
}

// Only uniform and fountain fills are handled; a missing fill or any other fill type is left
// alone.
void convertFill(IVGShape* shape) {
    ComPtr<IVGFill> fill;
    check(shape, shape->get_Fill(fill.put()));
    if (!fill)
        return;
    int32_t type = 0;
    check(fill, fill->get_Type(&type));
    if (type == FillUniform) {
        ComPtr<IVGColor> colour;
        check(fill, fill->get_UniformColor(colour.put()));
        if (colour)
            convertIfRgb(colour.get());
    } else if (type == FillFountain) {
        ComPtr<IVGFountainFill> fountain;
        check(fill, fill->get_Fountain(fountain.put()));
        ComPtr<IVGFountainColors> stops;
        if (fountain)
            check(fountain, fountain->get_Colors(stops.put()));
        // If the fountain or its colour list cannot be obtained, the whole fill is skipped.
        if (!stops)
            return;
        int32_t n = 0;
        check(stops, stops->get_Count(&n));
        // Fountain stops are indexed from 0 here, unlike the shape ranges above.
        for (int32_t i = 0; i < n; ++i) {
            ComPtr<IVGFountainColor> stop;
            check(stops, stops->get_Item(i, stop.put()));
            ComPtr<IVGColor> colour;
            if (stop)
                check(stop, stop->get_Color(colour.put()));
            if (colour)
                convertIfRgb(colour.get());
        }
    }
}

void convertOutline(IVGShape* shape) {
    ComPtr<IVGOutline> outline;
    check(shape, shape->get_Outline(outline.put()));
    ComPtr<IVGColor> colour;
    if (outline)
        check(outline, outline->get_Color(colour.put()));
    if (colour)
        convertIfRgb(colour.get());
}

void convertBitmap(IVGShape* shape) {
    ComPtr<IVGBitmap> bitmap;
    check(shape, shape->get_Bitmap(bitmap.put()));
    if (!bitmap)
        return;
    int32_t mode = 0;
    check(bitmap, bitmap->get_Mode(&mode));
    if (mode == 4) // RGB
        check(bitmap, bitmap->ConvertTo(5));
}

// Leaves the content editing it entered on every way out, so a failure
// does not leave the user inside a PowerClip.
class TContentEditing {
public:
    explicit TContentEditing(IVGPowerClip* clip) : clip_(clip) {
        check(clip_, clip_->EnterEditMode());
    }
    // Runs only when leave() did not finish, since leave() clears clip_; the result is ignored
    // because a destructor cannot report it.
    ~TContentEditing() {
        if (clip_)
            clip_->LeaveEditMode();
    }
    // Not copyable, so only one object holds the duty to leave a given edit mode.
    TContentEditing(const TContentEditing&) = delete;
    TContentEditing& operator=(const TContentEditing&) = delete;
    // A failure here leaves the clean-up to the destructor, which tries
    // once more.
    void leave() {
        check(clip_, clip_->LeaveEditMode());
        clip_ = nullptr;
    }

private:
    IVGPowerClip* clip_;
};

} // namespace

// Current handles only the active page; any other choice walks every page of the active document,
// from 1 to a count read once. Each page is activated before work runs, so work that uses the
// active layer, as CompressBitmapsIn does, sees that page.
void ForEachChosenPage(IVGApplication* app, TPageChoice pages,
                       const std::function<void(IVGShapes*)>& work) {
    auto run = [&](IVGPage* page) {
        check(page, page->Activate());
        auto shapes = host_ops::pageShapes(page);
        work(shapes.get());
    };
    if (pages == TPageChoice::Current) {
        run(host_ops::activePage(app).get());
        return;
    }
    auto doc = host_ops::activeDocument(app);
    const int32_t n = host_ops::pageCount(doc.get());
    for (int32_t i = 1; i <= n; ++i)
        run(host_ops::pageAt(doc.get(), i).get());
}

// The range of texts and its count are taken before any conversion, so converting one text does
// not change what is walked.
void ConvertTextIn(IVGShapes* shapes) {
    auto texts = find(shapes, ShapeText, nullptr);
    const int32_t n = countOf(texts.get());
    for (int32_t i = 1; i <= n; ++i) {
        auto text = itemOf(texts.get(), i);
        check(text, text->ConvertToCurves());
    }
    forEachPowerClip(shapes, [](IVGPowerClip* clip) { ConvertTextIn(contentsOf(clip).get()); });
}

void ConvertColoursIn(IVGShapes* shapes, const TColourOptions& options) {
    auto all = find(shapes, ShapeNone, nullptr);
    const int32_t n = countOf(all.get());
    for (int32_t i = 1; i <= n; ++i) {
        auto shape = itemOf(all.get(), i);
        int32_t type = 0;
        check(shape, shape->get_Type(&type));
        // Skipping groups relies on their members being in the range themselves, so nothing is
        // converted twice.
        if (type == ShapeGroup)
            continue; // its members are in the range themselves
        convertFill(shape.get());
        convertOutline(shape.get());
        if (options.bitmaps && type == ShapeBitmap)
            convertBitmap(shape.get());
    }
    // The options travel by reference into every nested clip, so the bitmap choice holds
    // throughout.
    forEachPowerClip(
        shapes, [&](IVGPowerClip* clip) { ConvertColoursIn(contentsOf(clip).get(), options); });
}

void CompressBitmapsIn(IVGApplication* app, IVGShapes* shapes) {
    auto bitmaps = find(shapes, ShapeBitmap, nullptr);
    const int32_t n = countOf(bitmaps.get());
    for (int32_t i = 1; i <= n; ++i) {
        auto shape = itemOf(bitmaps.get(), i);
        ComPtr<IVGBitmap> bitmap;
        check(shape, shape->get_Bitmap(bitmap.put()));
        if (!bitmap)
            continue;
        int32_t across = 0, down = 0;
        check(bitmap, bitmap->get_ResolutionX(&across));
        // A bitmap is kept only when both resolutions are within the limit; the vertical one is
        // read only when the horizontal one passes. For example, a horizontal resolution equal to
        // CompressedResolution with a larger vertical one is still re-rendered.
        if (across <= CompressedResolution) {
            check(bitmap, bitmap->get_ResolutionY(&down));
            if (down <= CompressedResolution)
                continue;
        }
        int32_t mode = 0;
        // The bitmap's current mode is passed on, so re-rendering keeps its colour mode.
        check(bitmap, bitmap->get_Mode(&mode));
        ComPtr<IVGShape> rendered;
        check(shape,
              shape->ConvertToBitmapEx(mode, VARIANT_FALSE, VARIANT_TRUE, CompressedResolution, 1,
                                       VARIANT_TRUE, VARIANT_TRUE, 100, rendered.put()));
    }
    // Clip contents are reached by entering edit mode and taking the active layer's shapes.
    // leave() is called directly so that a failure while leaving is reported; the destructor
    // covers an exception thrown out of the nested call.
    forEachPowerClip(shapes, [&](IVGPowerClip* clip) {
        TContentEditing editing(clip);
        auto layer = host_ops::activeLayer(app);
        ComPtr<IVGShapes> contents;
        check(layer, layer->get_Shapes(contents.put()));
        CompressBitmapsIn(app, host_ops::required(std::move(contents), u"没有找到对象").get());
        editing.leave();
    });
}

} // namespace mosvik::convert
