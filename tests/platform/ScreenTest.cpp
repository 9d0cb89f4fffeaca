// The screen source: the primary screen by default, an installed image in
// its place, restoring the one before, and a screen that cannot be read.
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace mosvik::platform {
namespace {

// The default source must match Qt's primary screen in both full and available geometry; the
// assertion stops the test early when there is no primary screen, such as when no display is
// present.
TEST(ScreenTest, DefaultIsThePrimaryScreen) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    EXPECT_EQ(screenSource().geometry(), primary->geometry());
    EXPECT_EQ(screenSource().workArea(), primary->availableGeometry());
}

// Overrides nest. Each ScreenSourceOverride installs its screen for its own lifetime and puts back
// the previous source when it is destroyed. So the inner override hands back the red image, and
// the outer one hands back whatever was current before the test.
TEST(ScreenTest, AnInstalledImageIsTheScreenUntilRemoved) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    ScreenSource* before = &screenSource();
    {
        ImageScreen screen(image, QRect(0, 0, 320, 180));
        ScreenSourceOverride use(screen);
        EXPECT_EQ(&screenSource(), &screen);
        EXPECT_EQ(grabScreen(), image);
        // geometry is the image's full 320 × 200, while workArea is the rectangle given to the
        // constructor.
        EXPECT_EQ(screenSource().geometry(), QRect(0, 0, 320, 200));
        EXPECT_EQ(screenSource().workArea(), QRect(0, 0, 320, 180));
        {
            ImageScreen inner(QImage(10, 10, QImage::Format_RGB32));
            ScreenSourceOverride useInner(inner);
            // Without a work area, ImageScreen uses the whole image, here 10 × 10.
            EXPECT_EQ(screenSource().workArea(), QRect(0, 0, 10, 10));
        }
        EXPECT_EQ(&screenSource(), &screen);
    }
    EXPECT_EQ(&screenSource(), before);
}

// A null image stands for a screen that cannot be read. grabScreen must throw ScreenError with a
// message starting with the given text, and FAIL catches the case where it returns normally.
TEST(ScreenTest, AScreenThatCannotBeReadThrows) {
    ImageScreen none{QImage()};
    ScreenSourceOverride use(none);
    try {
        grabScreen();
        FAIL() << "no error";
    } catch (const ScreenError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("无法截取屏幕图像")));
    }
}

} // namespace
} // namespace mosvik::platform
