// What a shape is painted with: fill, fountain, outline and colours.
#include "ComObject.h"
#include "Objects.h"
#include "ShapeEdits.h"
#include "Units.h"
#include "color/ColorManagement.h"

#include <cmath>
#include <string>

namespace mosvik::host {

using namespace com;

namespace {

// The colour at a place of the document's drawing, or of a copy of it;
// fails when the shape, or the stop, is gone.
model::Color& colorAt(DocumentEntry& doc, model::Drawing& d, const ColorPlace& place) {
    // The document's own drawing is searched through the entry's index with doc.locate, and a copy
    // being changed inside an editInPlace callback is walked with model::locate; comparing the two
    // addresses decides which one applies.
    auto loc = &d == &doc.drawing ? doc.locate(place.shape) : model::locate(d, place.shape);
    if (!loc)
        failGone();
    model::Shape& s = loc->shape();
    switch (place.kind) {
    case ColorPlace::Kind::FillUniform:
        return s.fill.color;
    case ColorPlace::Kind::Outline:
        return s.outline.color;
    case ColorPlace::Kind::FountainStop:
        // A stop place is gone once the fill is no longer a fountain or its stop list has shrunk.
        // For example, a place for stop 3 fails here when the fountain now holds only 3 stops,
        // numbered 0 to 2.
        if (s.fill.type != FillFountain || place.stop >= s.fill.fountain.stops.size())
            failGone();
        return s.fill.fountain.stops[place.stop].color;
    // A Copy place names no colour inside a drawing, so it falls through to the failure below, as
    // any unhandled kind would.
    case ColorPlace::Kind::Copy:
        break;
    }
    failGone();
}

// Holds only the document entry and the shape id, and reads the shape again on every call. It
// therefore shows later edits and fails once the shape is gone.
class FillObject final : public ComObject<IVGFill> {
public:
    FillObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(doc), shape_(shape) {}

    HRESULT get_Type(int32_t* out) override {
        return call("IVGFill.get_Type", [&] { *need(out) = liveShape(doc_, shape_).fill.type; });
    }
    HRESULT get_UniformColor(IVGColor** out) override {
        return call("IVGFill.get_UniformColor", [&] {
            need(out);
            // liveShape is called only to fail early when the shape is gone. The returned colour
            // is bound to the place and reads it afresh on each call instead of keeping a copy.
            liveShape(doc_, shape_);
            *out = newBoundColorObject(state_, doc_,
                                       ColorPlace{ColorPlace::Kind::FillUniform, shape_, 0});
        });
    }
    HRESULT get_Fountain(IVGFountainFill** out) override {
        return call("IVGFill.get_Fountain", [&] {
            need(out);
            // Asking for the fountain of a uniform or empty fill is refused, not answered with a
            // default.
            if (liveShape(doc_, shape_).fill.type != FillFountain)
                fail(E_FAIL, u"the fill is not a fountain fill");
            *out = newFountainFillObject(state_, doc_, shape_);
        });
    }
    // A default-constructed model::Fill is the empty fill. setFill passes it on to every painted
    // member of a group.
    HRESULT ApplyNoFill() override {
        return call("IVGFill.ApplyNoFill", [&] { setFill(model::Fill{}); });
    }
    HRESULT ApplyUniformFill(IVGColor* color) override {
        return call("IVGFill.ApplyUniformFill", [&] {
            if (!color)
                fail(E_INVALIDARG, u"no colour given");
            // colorValue refuses colours made outside this host before any change starts.
            setFill(model::uniform(colorValue(color)));
        });
    }

private:
    void setFill(const model::Fill& fill) {
        // changeShapes compares the shape before and after, so applying a fill the shape already
        // has records no undo step.
        changeShapes(*state_, doc_, u"Fill", {shape_}, [&](model::Shape& s) {
            forEachPainted(s, [&](model::Shape& painted) { painted.fill = fill; });
        });
    }

    EntryPtr doc_;
    model::Id shape_;
};

// Used by every fountain object. It checks the fill type again on each call, because the fill may
// have become uniform or empty since the object was handed out.
const model::Fountain& fountainOf(const EntryPtr& doc, model::Id shape) {
    const model::Shape& s = liveShape(doc, shape);
    if (s.fill.type != FillFountain)
        fail(E_FAIL, u"the fill is no longer a fountain fill");
    return s.fill.fountain;
}

// Keeps a stop index, not the stop itself, so it always refers to whatever stop now sits at that
// index.
class FountainColorObject final : public ComObject<IVGFountainColor> {
public:
    FountainColorObject(StatePtr state, EntryPtr doc, model::Id shape, size_t stop)
        : ComObject(std::move(state)), doc_(doc), shape_(shape), stop_(stop) {}

    HRESULT get_Position(int32_t* out) override {
        return call("IVGFountainColor.get_Position", [&] {
            const auto& stops = fountainOf(doc_, shape_).stops;
            if (stop_ >= stops.size())
                failGone();
            *need(out) = static_cast<int32_t>(std::lround(stops[stop_].position * 100));
        });
    }
    HRESULT get_Color(IVGColor** out) override {
        return call("IVGFountainColor.get_Color", [&] {
            need(out);
            // The stop is checked before the bound colour is made, so a caller gets the failure
            // now instead of on its first read.
            if (stop_ >= fountainOf(doc_, shape_).stops.size())
                failGone();
            *out = newBoundColorObject(state_, doc_,
                                       ColorPlace{ColorPlace::Kind::FountainStop, shape_, stop_});
        });
    }

private:
    EntryPtr doc_;
    model::Id shape_;
    size_t stop_;
};

class FountainColorsObject final : public ComObject<IVGFountainColors> {
public:
    FountainColorsObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(doc), shape_(shape) {}

    HRESULT get_Count(int32_t* out) override {
        return call("IVGFountainColors.get_Count",
                    [&] { *need(out) = countOf(fountainOf(doc_, shape_).stops.size()); });
    }
    HRESULT get_Item(int32_t index, IVGFountainColor** out) override {
        return call("IVGFountainColors.get_Item", [&] {
            need(out);
            const size_t count = fountainOf(doc_, shape_).stops.size();
            // Indices count from 0. With 3 stops, 0 to 2 are accepted and 3 fails. The comparison
            // is made in countOf's type, so a negative index is never cast to size_t.
            if (index < 0 || index >= countOf(count))
                fail(DISP_E_BADINDEX, u"index out of range (colour stops count from 0)");
            *out = new FountainColorObject(state_, doc_, shape_, static_cast<size_t>(index));
        });
    }

private:
    EntryPtr doc_;
    model::Id shape_;
};

class FountainFillObject final : public ComObject<IVGFountainFill> {
public:
    FountainFillObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(doc), shape_(shape) {}

    HRESULT get_Colors(IVGFountainColors** out) override {
        return call("IVGFountainFill.get_Colors", [&] {
            need(out);
            // Called only so that a fill that is no longer a fountain is refused here.
            fountainOf(doc_, shape_);
            *out = new FountainColorsObject(state_, doc_, shape_);
        });
    }

private:
    EntryPtr doc_;
    model::Id shape_;
};

class OutlineObject final : public ComObject<IVGOutline> {
public:
    OutlineObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(doc), shape_(shape) {}

    HRESULT get_Width(double* out) override {
        return call("IVGOutline.get_Width", [&] {
            *need(out) = toUnit(liveShape(doc_, shape_).outline.width, doc_->unit);
        });
    }
    HRESULT get_Color(IVGColor** out) override {
        return call("IVGOutline.get_Color", [&] {
            need(out);
            liveShape(doc_, shape_);
            *out =
                newBoundColorObject(state_, doc_, ColorPlace{ColorPlace::Kind::Outline, shape_, 0});
        });
    }
    HRESULT put_Width(double value) override {
        return call("IVGOutline.put_Width", [&] {
            // A negative width is refused here, because OutlineChange::from would read it as
            // leaving the width as it is.
            if (value < 0)
                fail(E_INVALIDARG, u"an outline's width cannot be negative");
            change(OutlineChange::from(doc_->unit, value, nullptr, nullptr));
        });
    }
    HRESULT put_Color(IVGColor* color) override {
        return call("IVGOutline.put_Color", [&] {
            if (!color)
                fail(E_INVALIDARG, u"no colour given");
            // A width of -1 tells OutlineChange::from to leave the width, so only the colour is
            // set.
            change(OutlineChange::from(doc_->unit, -1, color, nullptr));
        });
    }
    HRESULT SetProperties(double width, IVGColor* color, IVGOutlineStyle* style) override {
        // A negative width, or a null colour or style, leaves that attribute as it is. A NaN width
        // fails inside OutlineChange::from.
        return call("IVGOutline.SetProperties",
                    [&] { change(OutlineChange::from(doc_->unit, width, color, style)); });
    }
    HRESULT SetNoOutline() override {
        return call("IVGOutline.SetNoOutline", [&] {
            // All three attributes are set, so the outline becomes zero width with a default
            // colour and no dashes.
            OutlineChange none;
            none.width = 0;
            none.color = model::Color{};
            none.dashes = std::vector<double>{};
            change(none);
        });
    }

private:
    void change(const OutlineChange& c) {
        // Through applyTo, the change reaches every painted member of a group, and no undo step is
        // recorded when nothing differs.
        changeShapes(*state_, doc_, u"Outline", {shape_}, [&](model::Shape& s) { c.applyTo(s); });
    }

    EntryPtr doc_;
    model::Id shape_;
};

// A colour of its own, or the colour at a place of a document's drawing.
class ColorObject final : public ComObject<IVGColor> {
public:
    // An unbound colour keeps its own value, and its doc_ stays null.
    ColorObject(StatePtr state, model::Color color)
        : ComObject(std::move(state)), color_(std::move(color)) {}
    // A bound colour keeps no value of its own; current() reads it from the place each time.
    ColorObject(StatePtr state, EntryPtr doc, ColorPlace place)
        : ComObject(std::move(state)), doc_(std::move(doc)), place_(place) {}

    HRESULT get_Type(int32_t* out) override {
        return call("IVGColor.get_Type", [&] { *need(out) = current().model; });
    }
    HRESULT get_Name(BSTR* out) override {
        return call("IVGColor.get_Name", [&] { *need(out) = allocBstr(current().name); });
    }
    HRESULT ConvertToCMYK() override {
        return call("IVGColor.ConvertToCMYK", [&] {
            model::Color converted = color::toCMYK(current());
            // Returning here when conversion leaves the colour unchanged keeps a no-op from adding
            // an undo step "Convert color".
            if (converted == current())
                return;
            // An unbound colour only changes its own copy, and no document is involved.
            if (!doc_) {
                color_ = std::move(converted);
                return;
            }
            DocumentEntry& d = openDocument(doc_);
            state_->editInPlace(d, u"Convert color", [&](model::Drawing& target) {
                // The place is looked up in `target`, which may be the document's drawing or a
                // copy of it. A shape or stop removed meanwhile makes the edit fail.
                colorAt(d, target, place_) = std::move(converted);
            });
        });
    }

    // Returns a copy, so a colour read through colorValue does not follow later changes to this
    // object or its place.
    model::Color value() { return current(); }

private:
    // For a bound colour this is a reference into the drawing. It stays valid only until the
    // drawing next changes, and it fails when the place is gone.
    const model::Color& current() {
        if (!doc_)
            return color_;
        DocumentEntry& d = openDocument(doc_);
        return colorAt(d, d.drawing, place_);
    }

    model::Color color_;
    EntryPtr doc_;
    ColorPlace place_;
};

// The host's dash, in outline widths, where a style gives none, and the gap
// after every dash: a pattern that reads as dashed at any width.
constexpr double defaultDash = 4;
constexpr double dashGap = 2;
// The highest dash count newOutlineStyleObject accepts; the lowest is 1.
constexpr int32_t mostDashes = 16;
// The largest dash array newOutlineStyleObject accepts, counted from its bounds.
constexpr int64_t mostDashElements = 64;

// Immutable once made. The pattern is built by newOutlineStyleObject and read back through
// dashPattern.
class OutlineStyleObject final : public ComObject<IVGOutlineStyle> {
public:
    OutlineStyleObject(StatePtr state, int32_t dashCount, std::vector<double> pattern)
        : ComObject(std::move(state)), dashCount_(dashCount), pattern_(std::move(pattern)) {}

    const std::vector<double>& pattern() const { return pattern_; }

    HRESULT get_DashCount(int32_t* out) override {
        return call("IVGOutlineStyle.get_DashCount", [&] { *need(out) = dashCount_; });
    }

private:
    int32_t dashCount_;
    std::vector<double> pattern_;
};

// Formats a number for a failure message.
std::u16string number(int64_t v) {
    return fromUtf8(std::to_string(v));
}

} // namespace

model::Color colorValue(IVGColor* color) {
    if (!color)
        fail(E_INVALIDARG, u"no colour given");
    // Only ColorObjects made here carry a value this host can read. Any other IVGColor
    // implementation is refused.
    auto* mine = dynamic_cast<ColorObject*>(color);
    if (!mine)
        fail(E_INVALIDARG, u"the colour was not made by this host");
    return mine->value();
}

IVGOutlineStyle* newOutlineStyleObject(const StatePtr& state, int32_t dashCount,
                                       const int32_t* dashes, int32_t lowerBound,
                                       int32_t upperBound) {
    if (dashCount < 1 || dashCount > mostDashes)
        fail(E_INVALIDARG, u"the dash count is 1 to 16, not " + number(dashCount));
    // Bounds are inclusive, and an upper bound below the lower one means an empty array. Using
    // 64-bit arithmetic keeps the widest int32 range from overflowing: bounds 0..3 give 4
    // elements, and bounds of INT32_MIN..INT32_MAX give 2^32, which is refused.
    const int64_t elements =
        upperBound < lowerBound ? 0 : int64_t(upperBound) - int64_t(lowerBound) + 1;
    if (elements > mostDashElements)
        fail(E_INVALIDARG, u"a dash array holds at most 64 elements, not " + number(elements));
    if (elements > 0 && !dashes)
        fail(E_POINTER,
             u"no dash array given for bounds " + number(lowerBound) + u".." + number(upperBound));
    std::vector<double> pattern;
    for (int32_t i = 0; i < dashCount; ++i) {
        // Entries are read from dashes[0] whatever lowerBound is. A missing or non-positive entry
        // takes defaultDash. For example, dashCount 3 with elements {5, 0} gives the pattern {5,
        // 2, 4, 2, 4, 2}.
        const bool given = i < elements && dashes[i] > 0;
        pattern.push_back(given ? dashes[i] : defaultDash);
        pattern.push_back(dashGap);
    }
    return new OutlineStyleObject(state, dashCount, std::move(pattern));
}

const std::vector<double>& dashPattern(IVGOutlineStyle* style) {
    const auto* mine = dynamic_cast<const OutlineStyleObject*>(style);
    if (!mine)
        fail(E_INVALIDARG, u"the outline style was not made by CreateOutlineStyle");
    return mine->pattern();
}

IVGFill* newFillObject(const StatePtr& state, const EntryPtr& doc, model::Id shape) {
    return new FillObject(state, doc, shape);
}
IVGOutline* newOutlineObject(const StatePtr& state, const EntryPtr& doc, model::Id shape) {
    return new OutlineObject(state, doc, shape);
}
IVGColor* newColorObject(const StatePtr& state, model::Color color) {
    return new ColorObject(state, std::move(color));
}
// The colour reads and writes the place in the document, not a snapshot of it.
IVGColor* newBoundColorObject(const StatePtr& state, const EntryPtr& doc, ColorPlace place) {
    return new ColorObject(state, doc, place);
}
IVGFountainFill* newFountainFillObject(const StatePtr& state, const EntryPtr& doc,
                                       model::Id shape) {
    return new FountainFillObject(state, doc, shape);
}

} // namespace mosvik::host
