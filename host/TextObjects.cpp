// The text of an artistic text shape and the one range of it the host
// offers, the whole text. Its box follows the text: after every change it is
// the new extent, its left and bottom and the shape's matrix staying, so a
// text scaled to some size stays scaled by the same factor.
#include "ComObject.h"
#include "Objects.h"
#include "ShapeEdits.h"
#include "render/Renderer.h"

#include <cmath>
#include <string>

namespace mosvik::host {

using namespace com;

namespace {

constexpr int32_t wholeText = 2;
constexpr int32_t alignLeft = 1;
constexpr int32_t alignUnspecified = 6;
constexpr int32_t flagUnspecified = -2;
constexpr int32_t underlineUnspecified = 7;
// The largest size the host draws text at, in points.
constexpr double largestTextSize = 3000;

// Maps a three-way code to a bool. The unspecified code keeps `now`, 0 and 1 give false and true,
// and anything else fails with `refusal`. For example, bold -2 keeps the current bold and bold 5
// is refused.
bool flagFrom(int32_t code, bool now, int32_t unspecified, const char16_t* refusal) {
    if (code == unspecified)
        return now;
    if (code != 0 && code != 1)
        fail(E_INVALIDARG, refusal);
    return code == 1;
}

// Resolves the shape through liveShape on every call and refuses it unless it is still a text
// shape, so a range never relies on the id alone.
const model::Shape& liveText(const EntryPtr& doc, model::Id shape) {
    const model::Shape& s = liveShape(doc, shape);
    if (s.type != ShapeText)
        fail(E_FAIL, u"the shape is no longer a text");
    return s;
}

class TextRangeObject final : public ComObject<IVGTextRange> {
public:
    TextRangeObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(std::move(doc)), shape_(shape) {}

    HRESULT SetCharAttributes(const char16_t* font, double size, int32_t bold, int32_t italic,
                              int32_t underline) override {
        return call("IVGTextRange.SetCharAttributes", [&] {
            // The new attributes are worked out from the current text before retext runs, so a
            // refused value fails before any shape is changed.
            retext(withCharAttributes(liveText(doc_, shape_).text, font, size, bold, italic,
                                      underline));
        });
    }
    HRESULT SetParaAttributes(int32_t alignment) override {
        return call("IVGTextRange.SetParaAttributes", [&] {
            // Changes nothing: it only checks that the shape is still a text and that the
            // alignment is one the host accepts.
            liveText(doc_, shape_);
            checkAlignment(alignment);
        });
    }
    HRESULT put_Text(const char16_t* text) override {
        return call("IVGTextRange.put_Text", [&] {
            // Copies the current text first, so a shape that is gone or is no longer a text is
            // reported before an empty argument is.
            model::Text t = liveText(doc_, shape_).text;
            if (!text || !*text)
                fail(E_INVALIDARG, u"a text cannot be empty");
            t.text = text;
            retext(t);
        });
    }

private:
    // Measures the new text first, then sets text, width and height together in one changeShapes
    // call named "Text", so the box always matches the extent of the text it holds.
    void retext(const model::Text& text) {
        const QSizeF extent = render::textExtent(text);
        changeShapes(*state_, doc_, u"Text", {shape_}, [&](model::Shape& s) {
            s.text = text;
            s.width = extent.width();
            s.height = extent.height();
        });
    }

    EntryPtr doc_;
    model::Id shape_;
};

class TextObject final : public ComObject<IVGText> {
public:
    TextObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(std::move(doc)), shape_(shape) {}

    HRESULT get_Range(int32_t selector, IVGTextRange** out) override {
        return call("IVGText.get_Range", [&] {
            need(out);
            liveText(doc_, shape_);
            // Only the whole-text selector gives a range. The range keeps the same state, document
            // and shape id, and it re-checks the shape on each call.
            if (selector != wholeText)
                fail(E_INVALIDARG, u"unknown text range selector " +
                                       fromUtf8(std::to_string(selector)) +
                                       u" (2: the whole text)");
            *out = new TextRangeObject(state_, doc_, shape_);
        });
    }

private:
    EntryPtr doc_;
    model::Id shape_;
};

} // namespace

model::Text withCharAttributes(model::Text base, const char16_t* font, double size, int32_t bold,
                               int32_t italic, int32_t underline) {
    // A null or empty font name keeps the current font.
    if (font && *font)
        base.font = font;
    // Any negative size means unspecified and keeps the old size. NaN gets past this test and is
    // then refused by the range check. For example, -1 keeps the size, 0 and 3001 fail, and 12 is
    // set.
    if (!(size < 0)) {
        if (!(size > 0 && size <= largestTextSize))
            fail(E_INVALIDARG, u"a text size is above 0 and at most 3000 points (below 0: "
                               u"unspecified)");
        base.size = size;
    }
    base.bold = flagFrom(bold, base.bold, flagUnspecified, u"bold is 0, 1 or -2 (unspecified)");
    base.italic =
        flagFrom(italic, base.italic, flagUnspecified, u"italic is 0, 1 or -2 (unspecified)");
    // Underline has its own unspecified code, unlike bold and italic.
    base.underline = flagFrom(underline, base.underline, underlineUnspecified,
                              u"underline is 0 (none), 1 (single) or 7 (unspecified)");
    return base;
}

void checkAlignment(int32_t alignment) {
    if (alignment != alignLeft && alignment != alignUnspecified)
        fail(E_INVALIDARG, u"the alignment is 1 (left, this host's one alignment) or 6 "
                           u"(unspecified)");
}

// Every call on the returned object checks again that the shape is still a text.
IVGText* newTextObject(const StatePtr& state, const EntryPtr& doc, model::Id shape) {
    return new TextObject(state, doc, shape);
}

} // namespace mosvik::host
