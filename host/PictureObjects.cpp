// The picture of a bitmap shape and the PowerClip of a container.
#include "ComObject.h"
#include "Objects.h"
#include "color/ColorManagement.h"
#include "render/Renderer.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace mosvik::host {

using namespace com;

namespace {

// Reads the shape's bitmap again on every call through bitmap(), so it fails once the shape is
// gone or has stopped being a bitmap.
class BitmapObject final : public ComObject<IVGBitmap> {
public:
    BitmapObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(doc), shape_(shape) {}

    HRESULT get_Mode(int32_t* out) override {
        return call("IVGBitmap.get_Mode", [&] { *need(out) = bitmap().imageMode; });
    }
    HRESULT get_SizeWidth(int32_t* out) override {
        return call("IVGBitmap.get_SizeWidth", [&] { *need(out) = bitmap().pixels.width; });
    }
    HRESULT get_SizeHeight(int32_t* out) override {
        return call("IVGBitmap.get_SizeHeight", [&] { *need(out) = bitmap().pixels.height; });
    }
    HRESULT get_ResolutionX(int32_t* out) override {
        return call("IVGBitmap.get_ResolutionX", [&] { *need(out) = dpi(bitmap().resolutionX); });
    }
    HRESULT get_ResolutionY(int32_t* out) override {
        return call("IVGBitmap.get_ResolutionY", [&] { *need(out) = dpi(bitmap().resolutionY); });
    }

    HRESULT ConvertTo(int32_t mode) override {
        return call("IVGBitmap.ConvertTo", [&] {
            // Only these three target modes are accepted, and anything else fails before any
            // pixels are touched.
            if (mode != model::ImageGrayscale && mode != model::ImageRGB &&
                mode != model::ImageCMYK)
                fail(E_INVALIDARG, u"bitmaps convert to 1 grayscale, 4 RGB or 5 CMYK");
            // The conversion works on a copy, so the drawing stays as it was until editInPlace.
            // For an RGB target neither branch runs, and only the mode changes.
            model::Bitmap converted = bitmap();
            if (converted.imageMode == mode)
                return;
            if (mode == model::ImageCMYK)
                color::convertBitmapToCMYK(converted);
            else if (mode == model::ImageGrayscale)
                toGray(converted);
            converted.imageMode = mode;
            DocumentEntry& d = openDocument(doc_);
            state_->editInPlace(d, u"Convert bitmap", [&](model::Drawing& target) {
                // The shape is found through the index in the document's drawing and by walking a
                // copy, as in colorAt.
                auto loc = &target == &d.drawing ? d.locate(shape_) : model::locate(target, shape_);
                if (!loc)
                    failGone();
                loc->shape().bitmap = std::move(converted);
            });
        });
    }

private:
    // Gray by the luminance the screen shows, alpha kept as the picture's
    // transparency would otherwise be lost.
    static void toGray(model::Bitmap& b) {
        const model::Pixels& p = b.pixels;
        if (p.format == model::PixelGray8)
            return;
        // RGBA pixels stay in RGBA8888 so that the loop below can gray them while keeping alpha.
        // Other formats go straight to Grayscale8.
        const QImage gray = render::toQImage(p).convertToFormat(
            p.format == model::PixelRgba8 ? QImage::Format_RGBA8888 : QImage::Format_Grayscale8);
        if (p.format != model::PixelRgba8) {
            b.pixels = render::fromQImage(gray);
            return;
        }
        QImage out = gray;
        for (int y = 0; y < out.height(); ++y) {
            auto* row = reinterpret_cast<uint8_t*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                uint8_t* px = row + 4 * x;
                // qGray takes a weighted average of red, green and blue. px[3], the alpha byte, is
                // left as it was.
                const auto level = static_cast<uint8_t>(qGray(px[0], px[1], px[2]));
                px[0] = px[1] = px[2] = level;
            }
        }
        b.pixels = render::fromQImage(out);
    }

    const model::Bitmap& bitmap() {
        const model::Shape& s = liveShape(doc_, shape_);
        if (s.type != ShapeBitmap)
            fail(E_FAIL, u"the shape is no longer a bitmap");
        return s.bitmap;
    }
    // Whatever a file claimed, the answer is a 32-bit count of dots.
    static int32_t dpi(double v) {
        // A NaN, infinite, zero or negative resolution reads as 0.
        if (!std::isfinite(v) || v <= 0)
            return 0;
        // Capping at 1e9 keeps the rounded value below INT32_MAX, which is about 2.1e9.
        return static_cast<int32_t>(std::lround(std::min(v, 1e9)));
    }

    EntryPtr doc_;
    model::Id shape_;
};

class PowerClipObject final : public ComObject<IVGPowerClip> {
public:
    PowerClipObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(doc), shape_(shape) {}

    HRESULT get_Shapes(IVGShapes** out) override {
        return call("IVGPowerClip.get_Shapes", [&] {
            need(out);
            liveShape(doc_, shape_);
            *out = newShapesObject(state_, doc_,
                                   ShapeSource{ShapeSource::Kind::PowerClip, 0, 0, shape_});
        });
    }
    HRESULT EnterEditMode() override {
        return call("IVGPowerClip.EnterEditMode", [&] {
            liveShape(doc_, shape_);
            // clipEditing works as a stack of the PowerClips being edited. A clip already on the
            // stack cannot be entered again.
            auto& editing = doc_->clipEditing;
            if (std::find(editing.begin(), editing.end(), shape_) != editing.end())
                fail(E_FAIL, u"this PowerClip is being edited already");
            editing.push_back(shape_);
            state_->touch();
        });
    }
    HRESULT LeaveEditMode() override {
        return call("IVGPowerClip.LeaveEditMode", [&] {
            // Only the document is required to be open; the clip shape need not still exist to be
            // left.
            openDocument(doc_);
            auto& editing = doc_->clipEditing;
            // Clips are left in reverse order. After entering A and then B, leaving A fails until
            // B has been left.
            if (editing.empty() || editing.back() != shape_)
                fail(E_FAIL, u"this PowerClip is not the one being edited");
            editing.pop_back();
            state_->touch();
        });
    }

private:
    EntryPtr doc_;
    model::Id shape_;
};

} // namespace

IVGBitmap* newBitmapObject(const StatePtr& state, const EntryPtr& doc, model::Id shape) {
    return new BitmapObject(state, doc, shape);
}
IVGPowerClip* newPowerClipObject(const StatePtr& state, const EntryPtr& doc, model::Id shape) {
    return new PowerClipObject(state, doc, shape);
}

} // namespace mosvik::host
