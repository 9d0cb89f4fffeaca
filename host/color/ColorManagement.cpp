#include "ColorManagement.h"

#include <lcms2.h>

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

// Every transform keeps a one-pixel cache. Since LittleCMS 2.3 each
// cmsDoTransform works on its own copy of it, so one transform may run on
// several painting threads at once and still gains from the cache on flat
// areas (cmsFLAGS_NOCACHE is not needed). 2.8 brought cmsFLAGS_COPY_ALPHA.
static_assert(LCMS_VERSION >= 2080, "LittleCMS 2.8 or later is needed");

namespace mosvik::host::color {

namespace {

constexpr cmsUInt32Number intent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION;

// A QRgb as it lies in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr cmsUInt32Number typeQRgb = TYPE_BGRA_8;
#else
constexpr cmsUInt32Number typeQRgb = TYPE_ARGB_8;
#endif

// Pixels per buffer transform, so the CMYK in between stays small whatever
// the bitmap's size.
constexpr size_t chunkPixels = 65536;

// LittleCMS reports failures through a handler; the text explains the
// null handle that follows. Only transforms are made, once, so a failure
// here is a broken installation (a missing or damaged profile).
thread_local std::string lastError;

void logError(cmsContext, cmsUInt32Number, const char* text) {
    lastError = text ? text : "";
}

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("colour management: " + what +
                             (lastError.empty() ? "" : " (" + lastError + ")"));
}

// The CMYK profile's bytes, read once from where the system keeps it.
const QByteArray& profileBytes() {
    static const QByteArray bytes = [] {
        QFile f(QStringLiteral(MOSVIK_CMYK_PROFILE_PATH));
        // A profile is some kilobytes; anything huge is not one.
        if (!f.open(QIODevice::ReadOnly) || f.size() > 16 * 1024 * 1024)
            return QByteArray();
        return f.readAll();
    }();
    return bytes;
}

// The context and the profiles. They, and the transforms made from them,
// are never freed: painting threads may still convert while the process
// ends.
class Engine {
public:
    Engine() {
        // A context of our own, so handlers and plug-ins that another
        // library in the process (Magick++) sets in LittleCMS's global
        // context do not reach these transforms, and ours do not reach it.
        context_ = cmsCreateContext(nullptr, nullptr);
        if (!context_)
            fail("cannot create a LittleCMS context");
        cmsSetLogErrorHandlerTHR(context_, logError);
        srgb_ = cmsCreate_sRGBProfileTHR(context_);
        const QByteArray& profile = profileBytes();
        if (profile.isEmpty())
            fail("cannot read the CMYK profile " + std::string(MOSVIK_CMYK_PROFILE_PATH) +
                 " (install the libgs-common package)");
        cmyk_ = cmsOpenProfileFromMemTHR(context_, profile.constData(),
                                         static_cast<cmsUInt32Number>(profile.size()));
        if (!srgb_ || !cmyk_)
            fail("cannot open the colour profiles");
        if (cmsGetColorSpace(cmyk_) != cmsSigCmykData)
            fail("the profile " + std::string(MOSVIK_CMYK_PROFILE_PATH) + " is not a CMYK profile");
        const cmsUInt32Number bytes =
            cmsGetProfileInfo(cmyk_, cmsInfoDescription, "en", "US", nullptr, 0);
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
        cmsGetProfileInfo(cmyk_, cmsInfoDescription, "en", "US", text.data(),
                          static_cast<cmsUInt32Number>(text.size() * sizeof(wchar_t)));
        name_ = QString::fromWCharArray(text.data()).trimmed();
    }

    cmsHTRANSFORM toCmyk(cmsUInt32Number in, cmsUInt32Number out, cmsUInt32Number extra = 0) const {
        return make(srgb_, in, cmyk_, out, extra);
    }
    cmsHTRANSFORM toScreen(cmsUInt32Number in, cmsUInt32Number out,
                           cmsUInt32Number extra = 0) const {
        return make(cmyk_, in, srgb_, out, extra);
    }
    const QString& name() const { return name_; }

private:
    cmsHTRANSFORM make(cmsHPROFILE from, cmsUInt32Number in, cmsHPROFILE to, cmsUInt32Number out,
                       cmsUInt32Number extra) const {
        cmsHTRANSFORM t = cmsCreateTransformTHR(context_, from, in, to, out, intent, flags | extra);
        if (!t)
            fail("cannot create a colour transform");
        return t;
    }

    cmsContext context_ = nullptr;
    cmsHPROFILE srgb_ = nullptr;
    cmsHPROFILE cmyk_ = nullptr;
    QString name_;
};

const Engine& engine() {
    static const Engine* e = new Engine;
    return *e;
}

// Single colours in doubles: RGB 0..1 and CMYK 0..100, unclipped, so the
// values are rounded only once, at the end.
struct ColourTransforms {
    cmsHTRANSFORM toCmyk = engine().toCmyk(TYPE_RGB_DBL, TYPE_CMYK_DBL);
    cmsHTRANSFORM toScreen = engine().toScreen(TYPE_CMYK_DBL, TYPE_RGB_DBL);
};

const ColourTransforms& colours() {
    static const ColourTransforms* t = new ColourTransforms;
    return *t;
}

// Pixels in 8 bits a channel, through 8-bit CMYK as a CMYK bitmap holds it.
// Each transform is made when first needed: making one takes tens of
// milliseconds (its tables), and most runs need one or two of them.
cmsHTRANSFORM rgbToCmyk() {
    static const cmsHTRANSFORM t = engine().toCmyk(TYPE_RGB_8, TYPE_CMYK_8);
    return t;
}
cmsHTRANSFORM cmykToRgb() {
    static const cmsHTRANSFORM t = engine().toScreen(TYPE_CMYK_8, TYPE_RGB_8);
    return t;
}
cmsHTRANSFORM rgbaToCmyka() {
    static const cmsHTRANSFORM t = engine().toCmyk(TYPE_RGBA_8, TYPE_CMYKA_8, cmsFLAGS_COPY_ALPHA);
    return t;
}
cmsHTRANSFORM cmykaToRgba() {
    static const cmsHTRANSFORM t =
        engine().toScreen(TYPE_CMYKA_8, TYPE_RGBA_8, cmsFLAGS_COPY_ALPHA);
    return t;
}
cmsHTRANSFORM screenToCmyk() {
    static const cmsHTRANSFORM t = engine().toCmyk(typeQRgb, TYPE_CMYK_8);
    return t;
}

// Gray pixels take the gray of their level's look; 256 levels make a table.
const std::array<uint8_t, 256>& grayLook() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256 * 3> rgb{};
        for (size_t i = 0; i < 256; ++i)
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i);
        std::array<uint8_t, 256 * 4> cmyk{};
        cmsDoTransform(rgbToCmyk(), rgb.data(), cmyk.data(), 256);
        cmsDoTransform(cmykToRgb(), cmyk.data(), rgb.data(), 256);
        std::array<uint8_t, 256> gray{};
        for (size_t i = 0; i < 256; ++i)
            gray[i] = static_cast<uint8_t>(qGray(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
        return gray;
    }();
    return table;
}

double unit(double v, double limit) {
    return std::isfinite(v) ? std::clamp(v, 0.0, limit) / limit : 0.0;
}

// Tenths of a percent: finer than an 8-bit separation, and the same input
// always gives the same double, the one its decimal text reads back as.
double tenths(double ink) {
    if (!(ink > 0))
        return 0.0;
    if (ink >= 100)
        return 100.0;
    return std::round(ink * 10) / 10;
}

// Runs a buffer transform over `count` pixels in chunks that fit its
// pixel count type.
void transform(cmsHTRANSFORM t, const uint8_t* in, size_t inBytes, uint8_t* out, size_t outBytes,
               size_t count) {
    constexpr size_t most = std::numeric_limits<cmsUInt32Number>::max();
    while (count > 0) {
        const size_t n = std::min(count, most);
        cmsDoTransform(t, in, out, static_cast<cmsUInt32Number>(n));
        in += n * inBytes;
        out += n * outBytes;
        count -= n;
    }
}

// RGB(A) pixels to their 8-bit CMYK(A) separation and back.
std::vector<uint8_t> roundTrip(const uint8_t* in, size_t count, size_t pixelBytes,
                               cmsHTRANSFORM there, cmsHTRANSFORM back) {
    std::vector<uint8_t> out(count * pixelBytes);
    const size_t cmykBytes = pixelBytes + 1;
    std::vector<uint8_t> cmyk(std::min(count, chunkPixels) * cmykBytes);
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, chunkPixels);
        transform(there, in + done * pixelBytes, pixelBytes, cmyk.data(), cmykBytes, n);
        transform(back, cmyk.data(), cmykBytes, out.data() + done * pixelBytes, pixelBytes, n);
        done += n;
    }
    return out;
}

} // namespace

QString cmykProfileName() {
    return engine().name();
}

QByteArray cmykProfile() {
    engine(); // fails clearly when the profile cannot be read
    return profileBytes();
}

model::Color toCMYK(const model::Color& c) {
    double rgb[3];
    switch (c.model) {
    case com::ColorModelRGB:
        if (c.values.size() != 3)
            return c;
        for (size_t i = 0; i < 3; ++i)
            rgb[i] = unit(c.values[i], 255);
        break;
    case com::ColorModelGray:
        if (c.values.size() != 1)
            return c;
        rgb[0] = rgb[1] = rgb[2] = unit(c.values[0], 255);
        break;
    case com::ColorModelRegistration:
        return model::Color{com::ColorModelCMYK, {100, 100, 100, 100}, c.name};
    default:
        return c;
    }
    double ink[4];
    cmsDoTransform(colours().toCmyk, rgb, ink, 1);
    return model::Color{com::ColorModelCMYK,
                        {tenths(ink[0]), tenths(ink[1]), tenths(ink[2]), tenths(ink[3])},
                        c.name};
}

QRgb cmykToScreen(double c, double m, double y, double k) {
    const double ink[4] = {100 * unit(c, 100), 100 * unit(m, 100), 100 * unit(y, 100),
                           100 * unit(k, 100)};
    double rgb[3];
    cmsDoTransform(colours().toScreen, ink, rgb, 1);
    // Float transforms are unbounded: a strong ink gives values beyond the
    // screen's range, which the screen clips.
    auto channel = [](double v) {
        return static_cast<int>(
            std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 255));
    };
    return qRgb(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

void screenToCMYK(const QRgb* pixels, size_t count, uint8_t* cmyk) {
    if (count == 0)
        return;
    transform(screenToCmyk(), reinterpret_cast<const uint8_t*>(pixels), sizeof(QRgb), cmyk, 4,
              count);
}

void convertBitmapToCMYK(model::Bitmap& bitmap) {
    if (bitmap.imageMode == model::ImageCMYK)
        return;
    bitmap.imageMode = model::ImageCMYK;
    model::Pixels& p = bitmap.pixels;
    if (p.width <= 0 || p.height <= 0)
        return;
    const size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    const int32_t format = p.format;
    if ((format != model::PixelGray8 && format != model::PixelRgb8 &&
         format != model::PixelRgba8) ||
        p.bytes.size() != count * static_cast<size_t>(format))
        return;
    // New bytes rather than a change in place: the old ones may be shared
    // with an undo step.
    const uint8_t* in = p.bytes.data();
    std::vector<uint8_t> out;
    switch (format) {
    case model::PixelGray8: {
        const std::array<uint8_t, 256>& look = grayLook();
        out.resize(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = look[in[i]];
        break;
    }
    case model::PixelRgb8:
        out = roundTrip(in, count, 3, rgbToCmyk(), cmykToRgb());
        break;
    default:
        out = roundTrip(in, count, 4, rgbaToCmyka(), cmykaToRgba());
        break;
    }
    p.bytes = std::move(out);
}

} // namespace mosvik::host::color
