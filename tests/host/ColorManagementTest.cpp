// Colour management: RGB to CMYK and back through the host's profiles, for
// single colours and bitmaps, on one thread and on several.
#include "host/color/ColorManagement.h"
#include "host/Model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace mosvik::host::test {
namespace {

using model::Color;

// Largest per-channel gap between two colours, alpha ignored; for (10, 20, 30) against (12, 25,
// 29) it is max(2, 5, 1) = 5. Every tolerance on a colour's look below is measured this way.
int difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Red, green and blue only, for failure messages, e.g. "(255, 0, 0)"; alpha is left out.
std::string describe(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " +
           std::to_string(qBlue(c)) + ")";
}

// How an RGB colour looks once separated.
QRgb separated(QRgb c) {
    // The RGB colour goes through toCMYK and its four inks back through cmykToScreen, so the
    // result is what the colour looks like on screen after separation. It reads values[0..3]
    // unchecked; the case test below checks that toCMYK gives four values.
    const Color ink = color::toCMYK(model::rgb(qRed(c), qGreen(c), qBlue(c)));
    return color::cmykToScreen(ink.values[0], ink.values[1], ink.values[2], ink.values[3]);
}

// Besides the name, the raw bytes must look like an ICC profile: longer than the 128-byte ICC
// header, with the "acsp" signature at offset 36 and the data colour space "CMYK" at offset 16.
TEST(ColorManagementTest, TheSwopProfileIsCompiledIn) {
    EXPECT_NE(color::cmykProfileName().indexOf(QStringLiteral("SWOP")), -1)
        << color::cmykProfileName().toStdString();
    const QByteArray profile = color::cmykProfile();
    ASSERT_GT(profile.size(), 128);
    EXPECT_EQ(profile.mid(36, 4), QByteArray("acsp")); // the ICC signature
    EXPECT_EQ(profile.mid(16, 4), QByteArray("CMYK"));
}

TEST(ColorManagementTest, ColoursBecomeCMYKByTheirLook) {
    // Each ink of the result within [low, high]; equal bounds are exact.
    using Inks = std::array<double, 4>;
    // One row per input: the inks of the result, in the order values[0] to values[3], must fall
    // within low and high.
    const struct {
        const char* what;
        Color in;
        Inks low;
        Inks high;
    } cases[] = {
        {"white is paper", model::rgb(255, 255, 255), {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"black is the press's rich black",
         model::rgb(0, 0, 0),
         {60, 60, 60, 85},
         {80, 80, 80, 95}},
        {"red", model::rgb(255, 0, 0), {0, 95, 95, 0}, {2, 100, 100, 2}},
        {"green", model::rgb(0, 255, 0), {50, 0, 95, 0}, {75, 2, 100, 2}},
        {"blue, outside the gamut", model::rgb(0, 0, 255), {80, 70, 0, 0}, {95, 85, 2, 2}},
        {"out-of-range RGB is clamped", model::rgb(300, -20, -1), {0, 95, 95, 0}, {2, 100, 100, 2}},
        {"middle gray has all four inks", model::gray(128), {40, 35, 35, 3}, {60, 50, 50, 15}},
        {"gray white is paper", model::gray(255), {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"registration prints on every plate",
         model::registration(),
         {100, 100, 100, 100},
         {100, 100, 100, 100}},
    };
    // SCOPED_TRACE puts the case name on each failure. Naming the input "Swatch" checks that the
    // name survives the conversion.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Color in = c.in;
        in.name = u"Swatch";
        const Color out = color::toCMYK(in);
        EXPECT_EQ(out.model, com::ColorModelCMYK);
        EXPECT_EQ(out.name, u"Swatch");
        ASSERT_EQ(out.values.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_GE(out.values[i], c.low[i]) << "ink " << i;
            EXPECT_LE(out.values[i], c.high[i]) << "ink " << i;
            // Tenths, as their decimal text reads back.
            EXPECT_EQ(out.values[i], std::round(out.values[i] * 10) / 10) << "ink " << i;
        }
    }
    // A gray and the RGB colour with equal channels must give identical inks, so gray input is
    // separated as its RGB equal.
    EXPECT_EQ(color::toCMYK(model::gray(77)).values, color::toCMYK(model::rgb(77, 77, 77)).values);

    // The inputs below must come back equal to themselves: a named CMYK colour whose 10.25 is not
    // rounded to tenths, a default Color, an RGB colour with only two values, and a colour of
    // model 42.
    Color named = model::cmyk(10.25, 20, 30, 40);
    named.name = u"Spot";
    const Color unchanged[] = {named, Color{}, Color{com::ColorModelRGB, {1, 2}, u"short"},
                               Color{42, {1, 2, 3}, {}}};
    for (const Color& c : unchanged)
        EXPECT_EQ(color::toCMYK(c), c);
}

// The ends of the ink range map exactly to white paper and black.
TEST(ColorManagementTest, ScreenShowsCMYKThroughTheProfile) {
    EXPECT_EQ(color::cmykToScreen(0, 0, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(color::cmykToScreen(100, 100, 100, 100), qRgb(0, 0, 0));
    // Black ink alone is a dark gray, not black, on a press.
    const QRgb k = color::cmykToScreen(0, 0, 0, 100);
    // Black ink alone must read as a dark gray between 15 and 60, with each channel within 5 of
    // that gray, so it stays neutral.
    EXPECT_GT(qGray(k), 15) << describe(k);
    EXPECT_LT(qGray(k), 60) << describe(k);
    EXPECT_LE(difference(k, qRgb(qGray(k), qGray(k), qGray(k))), 5) << describe(k);
    // Process cyan lies outside sRGB: red is clipped to 0.
    const QRgb cyan = color::cmykToScreen(100, 0, 0, 0);
    EXPECT_EQ(qRed(cyan), 0);
    EXPECT_GT(qBlue(cyan), qGreen(cyan));
    // Out-of-range inks are clamped: -5 reads as 0, 130 as 100, and NaN as 0.
    EXPECT_EQ(color::cmykToScreen(-5, 130, NAN, 50), color::cmykToScreen(0, 100, 0, 50));
}

// Colours the press can print come back from CMYK within a few levels;
// measured with the SWOP profile: at most 6, most within 2.
TEST(ColorManagementTest, ColoursInsideTheGamutSurviveTheRoundTrip) {
    // The grid covers c, m and y from 10 to 70 in steps of 5 (13 values each) and k from 0 to 50
    // in steps of 10 (6 values): 13 * 13 * 13 * 6 = 13182 samples. Each starts from a colour the
    // profile itself displayed, so it lies in the gamut.
    int worst = 0;
    long long total = 0;
    int count = 0;
    for (int c = 10; c <= 70; c += 5)
        for (int m = 10; m <= 70; m += 5)
            for (int y = 10; y <= 70; y += 5)
                for (int k = 0; k <= 50; k += 10) {
                    const QRgb screen = color::cmykToScreen(c, m, y, k);
                    const QRgb back = separated(screen);
                    const int d = difference(screen, back);
                    EXPECT_LE(d, 6) << c << "/" << m << "/" << y << "/" << k << ": "
                                    << describe(screen) << " came back as " << describe(back);
                    worst = std::max(worst, d);
                    total += d;
                    ++count;
                }
    // The mean gap must stay under 2 levels; the worst gap is printed to help read a failure.
    EXPECT_LT(double(total) / count, 2.0) << "worst " << worst;

    // And everyday colours the press can print.
    for (QRgb c : {qRgb(128, 128, 128), qRgb(60, 60, 60), qRgb(210, 210, 210), qRgb(180, 60, 60),
                   qRgb(230, 190, 160), qRgb(60, 90, 150), qRgb(240, 220, 120), qRgb(100, 150, 200),
                   qRgb(220, 120, 60), qRgb(150, 100, 160)})
        EXPECT_LE(difference(c, separated(c)), 3)
            << describe(c) << " came back as " << describe(separated(c));
}

// 10000 RGB colours whose channels step by 1, 7 and 13 per index, so the conversions are spread
// over the colour space.
TEST(ColorManagementTest, TenThousandConversionsAreQuick) {
    std::vector<Color> colours;
    for (int i = 0; i < 10000; ++i)
        colours.push_back(model::rgb(i % 256, (i * 7) % 256, (i * 13) % 256));
    // One conversion before the clock starts keeps first-use work out of the 50 ms budget.
    color::toCMYK(colours[0]);
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (const Color& c : colours)
        sum += color::toCMYK(c).values[0];
    const auto took = std::chrono::steady_clock::now() - start;
    // A positive sum shows some cyan was produced and puts every timed result to use.
    EXPECT_GT(sum, 0);
    using Milliseconds = std::chrono::duration<double, std::milli>;
    EXPECT_LT(Milliseconds(took).count(), 50);
}

// A bitmap of `width` x `height` pixels cycling through these colours, with
// alpha cycling through `alphas`.
const QRgb bitmapColours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0),     qRgb(200, 30, 30),
                              qRgb(230, 190, 160), qRgb(0, 0, 255),   qRgb(90, 140, 60),
                              qRgb(128, 128, 128), qRgb(255, 255, 0), qRgb(17, 200, 220)};
// Five alphas against nine colours, so colour and alpha run out of step: pixel 11 is (200, 30, 30)
// with alpha 0. The alphas cover 0, 1, 254, 255 and a middle value.
const uint8_t alphas[] = {255, 0, 1, 128, 254};

// The format value serves as bytes per pixel: the buffer holds width * height * format bytes and
// each pixel starts format bytes after the last. Gray8 stores one gray byte, Rgb8 red, green and
// blue, and Rgba8 those plus an alpha.
model::Bitmap bitmapOf(int32_t format, int width, int height) {
    model::Bitmap b;
    b.pixels = model::pixels(width, height, format);
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * format);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        const QRgb c = bitmapColours[i % std::size(bitmapColours)];
        uint8_t* p = bytes.data() + i * format;
        if (format == model::PixelGray8) {
            p[0] = static_cast<uint8_t>(qGray(c));
            continue;
        }
        p[0] = static_cast<uint8_t>(qRed(c));
        p[1] = static_cast<uint8_t>(qGreen(c));
        p[2] = static_cast<uint8_t>(qBlue(c));
        if (format == model::PixelRgba8)
            p[3] = alphas[i % std::size(alphas)];
    }
    // Replaces the byte buffer that model::pixels made, after all pixels are written.
    b.pixels.bytes = std::move(bytes);
    return b;
}

// Reads pixel i with the format as its stride; a gray byte is spread over all three channels, and
// alpha is dropped.
QRgb pixelAt(const model::Pixels& p, size_t i) {
    const uint8_t* at = p.bytes.data() + i * p.format;
    return p.format == model::PixelGray8 ? qRgb(at[0], at[0], at[0]) : qRgb(at[0], at[1], at[2]);
}

// Small bitmaps of each format, plus a 300 x 300 RGBA one large enough to be converted in several
// chunks.
TEST(ColorManagementTest, BitmapsShowTheirSeparation) {
    // 300 x 300 pixels go through the transforms in several chunks.
    for (const auto& [format, width, height] :
         {std::tuple{model::PixelRgba8, 9, 5}, std::tuple{model::PixelRgb8, 9, 5},
          std::tuple{model::PixelGray8, 9, 5}, std::tuple{model::PixelRgba8, 300, 300}}) {
        SCOPED_TRACE("format " + std::to_string(format) + ", " + std::to_string(width) + " x " +
                     std::to_string(height));
        // The copy is converted and then compared with a freshly built bitmap, which shows that
        // converting the copy left the original's bytes as they were.
        const model::Bitmap before = bitmapOf(format, width, height);
        model::Bitmap after = before;
        color::convertBitmapToCMYK(after);
        EXPECT_EQ(after.imageMode, model::ImageCMYK);
        EXPECT_EQ(after.pixels.format, format);
        EXPECT_EQ(after.pixels.width, width);
        EXPECT_EQ(after.pixels.height, height);
        ASSERT_EQ(after.pixels.bytes.size(), before.pixels.bytes.size());
        EXPECT_EQ(before, bitmapOf(format, width, height)) << "the original is untouched";

        // count also picks the pixel checked after the loop: count - 1 - (count - 1) % 9 is the
        // last pixel of colour 0. For 9 x 5 it is 44 - 8 = 36.
        const size_t count = static_cast<size_t>(width) * height;
        // Caches separated() for each source colour, so 90000 pixels need only one conversion per
        // distinct colour.
        std::map<QRgb, QRgb> looks;
        for (size_t i = 0; i < count; ++i) {
            const QRgb was = pixelAt(before.pixels, i);
            const QRgb is = pixelAt(after.pixels, i);
            // The 8-bit separation looks as a colour's separation does,
            // give or take its rounding (an ink step is 0.4 %) and the
            // tables of the 8-bit transforms.
            auto known = looks.find(was);
            if (known == looks.end())
                known = looks.emplace(was, separated(was)).first;
            const QRgb look = known->second;
            // For gray bitmaps the result's single channel is set against the gray of the
            // separated look, within 2 levels; colour bitmaps get 4 levels per channel.
            if (format == model::PixelGray8) {
                EXPECT_LE(std::abs(qRed(is) - qGray(look)), 2)
                    << describe(was) << " " << describe(is);
            } else {
                EXPECT_LE(difference(is, look), 4) << describe(was) << " " << describe(is);
            }
            // Alpha is byte 3 of each 4-byte pixel and must come through the conversion unchanged.
            if (format == model::PixelRgba8) {
                EXPECT_EQ(after.pixels.bytes[i * 4 + 3], before.pixels.bytes[i * 4 + 3]);
            }
            // Stops at the first bad pixel rather than repeating a failure across thousands of
            // pixels; this return also skips the checks after the loop.
            if (HasFailure())
                return;
        }
        // Every pixel of one colour becomes the same colour.
        EXPECT_EQ(pixelAt(after.pixels, 0), pixelAt(after.pixels, count - 1 - (count - 1) % 9));
    }

    // A bitmap already marked CMYK must be left alone: its bytes still share storage with the copy
    // taken before the call, so the conversion did not write to them.
    model::Bitmap cmyk = bitmapOf(model::PixelRgb8, 4, 4);
    cmyk.imageMode = model::ImageCMYK;
    const model::Bitmap same = cmyk;
    color::convertBitmapToCMYK(cmyk);
    EXPECT_TRUE(cmyk.pixels.bytes.sharesWith(same.pixels.bytes)) << "already CMYK: left alone";
}

// The renderer paints on several threads at once: each gets what one thread
// alone gets.
TEST(ColorManagementTest, ThreadsConvertAlike) {
    // Everything one run of work produces, compared as a whole.
    struct Results {
        std::vector<Color> inks;
        std::vector<QRgb> looks;
        model::Bitmap bitmap;
        bool operator==(const Results& o) const {
            return inks == o.inks && looks == o.looks && bitmap == o.bitmap;
        }
    };
    // Each run does 2000 colour separations, 2000 screen looks with inks from 0 to 100 and black
    // from 0 to 60, and one 256 x 256 RGBA bitmap conversion.
    auto work = [] {
        Results r;
        for (int i = 0; i < 2000; ++i) {
            r.inks.push_back(color::toCMYK(model::rgb(i % 256, (i * 7) % 256, (i * 13) % 256)));
            r.looks.push_back(color::cmykToScreen(i % 101, (i * 3) % 101, (i * 7) % 101, i % 61));
        }
        r.bitmap = bitmapOf(model::PixelRgba8, 256, 256);
        color::convertBitmapToCMYK(r.bitmap);
        return r;
    };
    // Each thread writes only its own slot of results, and all are joined before any slot is read.
    // A run on this thread alone is then the reference for all four.
    std::vector<Results> results(4);
    std::vector<std::thread> threads;
    for (Results& r : results)
        threads.emplace_back([&r, &work] { r = work(); });
    for (std::thread& t : threads)
        t.join();
    const Results alone = work();
    for (const Results& r : results)
        EXPECT_TRUE(r == alone);
}

} // namespace
} // namespace mosvik::host::test
