// What a shape is painted with: fill, fountain, outline and colours.
#include "ComObject.h"
#include "Objects.h"
#include "Units.h"
#include "color/ColorManagement.h"

#include <cmath>

namespace mosvik::host {

using namespace com;

namespace {

// The colour at a place of the document's drawing, or of a copy of it;
// fails when the shape, or the stop, is gone.
model::Color& colorAt(DocumentEntry& doc, model::Drawing& d, const ColorPlace& place) {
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
        if (s.fill.type != FillFountain || place.stop >= s.fill.fountain.stops.size())
            failGone();
        return s.fill.fountain.stops[place.stop].color;
    case ColorPlace::Kind::Copy:
        break;
    }
    failGone();
}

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
            liveShape(doc_, shape_);
            *out = newBoundColorObject(state_, doc_,
                                       ColorPlace{ColorPlace::Kind::FillUniform, shape_, 0});
        });
    }
    HRESULT get_Fountain(IVGFountainFill** out) override {
        return call("IVGFill.get_Fountain", [&] {
            need(out);
            if (liveShape(doc_, shape_).fill.type != FillFountain)
                fail(E_FAIL, u"the fill is not a fountain fill");
            *out = newFountainFillObject(state_, doc_, shape_);
        });
    }

private:
    EntryPtr doc_;
    model::Id shape_;
};

const model::Fountain& fountainOf(const EntryPtr& doc, model::Id shape) {
    const model::Shape& s = liveShape(doc, shape);
    if (s.fill.type != FillFountain)
        fail(E_FAIL, u"the fill is no longer a fountain fill");
    return s.fill.fountain;
}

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

private:
    EntryPtr doc_;
    model::Id shape_;
};

// A colour of its own, or the colour at a place of a document's drawing.
class ColorObject final : public ComObject<IVGColor> {
public:
    ColorObject(StatePtr state, model::Color color)
        : ComObject(std::move(state)), color_(std::move(color)) {}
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
            if (converted == current())
                return;
            if (!doc_) {
                color_ = std::move(converted);
                return;
            }
            DocumentEntry& d = openDocument(doc_);
            state_->editInPlace(d, u"Convert color", [&](model::Drawing& target) {
                colorAt(d, target, place_) = std::move(converted);
            });
        });
    }

private:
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

} // namespace

IVGFill* newFillObject(const StatePtr& state, const EntryPtr& doc, model::Id shape) {
    return new FillObject(state, doc, shape);
}
IVGOutline* newOutlineObject(const StatePtr& state, const EntryPtr& doc, model::Id shape) {
    return new OutlineObject(state, doc, shape);
}
IVGColor* newColorObject(const StatePtr& state, model::Color color) {
    return new ColorObject(state, std::move(color));
}
IVGColor* newBoundColorObject(const StatePtr& state, const EntryPtr& doc, ColorPlace place) {
    return new ColorObject(state, doc, place);
}
IVGFountainFill* newFountainFillObject(const StatePtr& state, const EntryPtr& doc,
                                       model::Id shape) {
    return new FountainFillObject(state, doc, shape);
}

} // namespace mosvik::host
