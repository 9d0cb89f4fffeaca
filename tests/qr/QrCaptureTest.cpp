// "截图识别文本" on the QR window: a region of an installed screen image is
// picked with the overlay, read, and lands in the free-text box and the
// level list; no code, a cancelled overlay, line breaks and the byte-order
// mark of non-Latin text.
#include "QrWindowFixture.h"

#include "qr/CaptureImageTool.h"
#include "qr/QrEncoder.h"
#include "qr/Qrcode.h"

#include "host/Application.h"
#include "platform/ModulePath.h"
#include "platform/Screen.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <gtest/gtest.h>

#include <functional>

namespace mosvik::test {
namespace {

// A screen with the code of `text` at `level` drawn at (100, 80), 4 pixels
// a module, on a plain background.
QImage screenWithCode(const QString& text, int level) {
    // The batch makes SetData and SetLevel produce a single symbol at EndUpdate(true). Columns()
    // counts the four-module light margin on each side as well, so "by ormel" at level 2 gives 29
    // columns: 21 modules plus 8.
    qr::TQREncoder encoder;
    encoder.BeginUpdate();
    encoder.SetData(text);
    encoder.SetLevel(level);
    encoder.EndUpdate(true);
    // At 4 pixels a module, a 29-column symbol spans 116 pixels from (100, 80) and ends at (216,
    // 196). That is inside the 90..240 by 70..220 selection of the first test.
    QImage screen(640, 480, QImage::Format_RGB32);
    // The background is grey, not white, so the margin modules, painted pure white below, differ
    // from it. A selection that misses the symbol holds only this grey.
    screen.fill(QColor(212, 208, 200));
    // Because n includes the margin, the loops paint the light border too. The read therefore has
    // a white quiet zone around the code.
    const int n = encoder.Columns();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx)
                    screen.setPixel(100 + 4 * c + dx, 80 + 4 * r + dy,
                                    encoder.IsBlack(r, c) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return screen;
}

// Sends one synthetic mouse event straight to the widget, bypassing the event queue. For a press,
// the button is also reported as held. For a release, the held set is empty because the button has
// just gone up.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, int x, int y) {
    const QPointF p(x, y);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Adds two helpers to the window fixture: one that drives the capture overlay from inside the
// modal click, and one that drags out a region on it.
class QrCaptureTest : public QrWindowTest {
protected:
    // ASSERT_TRUE needs a void function, hence the wrapper. A failure leaves only this helper and
    // marks the test failed.
    void open() { ASSERT_TRUE(openWindow()); }
    // Clicks the button and, once the overlay is up, acts on it.
    void capture(const std::function<void(qr::TTCaptureImageTool&)>& act) {
        // A zero-delay timer runs only once an event loop turns. Setting seen inside it, and
        // checking it after click() returns, requires that the capture click spins a loop of its
        // own while the overlay is up.
        bool seen = false;
        // window.data() is the timer's context object, so the callback is dropped if the window is
        // gone. Capturing seen and act by reference is sound only because click() does not return
        // before the callback has run.
        QTimer::singleShot(0, window.data(), [&] {
            auto* tool = window->findChild<qr::TTCaptureImageTool*>();
            ASSERT_TRUE(tool);
            ASSERT_TRUE(tool->isModal());
            seen = true;
            act(*tool);
            // Whatever the test did, the click must come back.
            if (tool->isVisible())
                tool->mn_ExitClick();
        });
        // The whole capture runs inside this call: the overlay comes up, the timer callback acts
        // on it, and any read updates the window before click() returns.
        window->btn_Cap->click();
        EXPECT_TRUE(seen);
    }
    // Drags out a region in the overlay's own coordinates. The move carries Qt::NoButton as its
    // cause and LeftButton as held, the way Qt reports a drag, so the overlay sees a held left
    // button between press and release.
    static void select(qr::TTCaptureImageTool& tool, int x1, int y1, int x2, int y2) {
        mouse(&tool, QEvent::MouseButtonPress, Qt::LeftButton, x1, y1);
        QMouseEvent m(QEvent::MouseMove, QPointF(x2, y2), tool.mapToGlobal(QPointF(x2, y2)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&tool, &m);
        mouse(&tool, QEvent::MouseButtonRelease, Qt::LeftButton, x2, y2);
    }
};

// The selection starts 10 pixels before the symbol's corner at (100, 80) and ends past its far
// edge at 216. The whole symbol, margin included, is inside.
TEST_F(QrCaptureTest, ACodeOfByOrmelComesBackWithItsLevel) {
    platform::ImageScreen screen{screenWithCode(QStringLiteral("by ormel"), 2)};
    platform::ScreenSourceOverride use{screen};
    open();
    capture([](qr::TTCaptureImageTool& tool) {
        select(tool, 90, 70, 240, 220);
        tool.btn_OK->click();
    });
    // No message box at all means the read succeeded without an error.
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(window->mmo_Self->toPlainText(), QStringLiteral("by ormel"));
    // The text has no line break, so CodeText equals the box text here. Compare the second test,
    // where a break is changed.
    EXPECT_EQ(window->CodeText(), QStringLiteral("by ormel"));
    EXPECT_EQ(window->cbbErrorCorrectionLevel->currentIndex(), 2);
    EXPECT_EQ(window->QRCode().Level(), 2);
    EXPECT_EQ(window->QRCode().Data(), QStringLiteral("by ormel"));
    // Index 0 of the version list is the automatic entry, so a read leaves the version choice
    // unchanged.
    EXPECT_EQ(window->cbbVersion->currentIndex(), 0);
    // The overlay is gone with the read.
    EXPECT_FALSE(window->findChild<qr::TTCaptureImageTool*>());
}

TEST_F(QrCaptureTest, LevelListChosenWithoutItsChangeHandler) {
    // The level list's handler would encode the box's text; the code's own
    // text must be what the encoder ends up holding.
    const QString text = QStringLiteral("line one\nline two");
    // The decoded text has a bare line feed. The box shows it as is, CodeText turns it into CR LF,
    // and the encoder keeps the bare LF. That shows the encoder was given the decoded text
    // directly, not CodeText.
    platform::ImageScreen screen{screenWithCode(text, 3)};
    platform::ScreenSourceOverride use{screen};
    open();
    capture([](qr::TTCaptureImageTool& tool) {
        select(tool, 90, 70, 300, 300);
        tool.N1->trigger();
    });
    EXPECT_EQ(window->mmo_Self->toPlainText(), text);
    // Like any mmo_Self text, a line feed in the box becomes CR LF in the payload.
    EXPECT_EQ(window->CodeText(), QStringLiteral("line one\r\nline two"));
    EXPECT_EQ(window->QRCode().Data(), text);
    EXPECT_EQ(window->QRCode().Level(), 3);
    EXPECT_EQ(window->cbbErrorCorrectionLevel->currentIndex(), 3);
}

// The encoder writes non-Latin text as the UTF-8 mark EF BB BF followed by UTF-8. After the read,
// neither the box nor the encoder may hold a leading U+FEFF.
TEST_F(QrCaptureTest, NonLatinTextLosesItsByteOrderMark) {
    platform::ImageScreen screen{screenWithCode(QStringLiteral("二维码 test"), 1)};
    platform::ScreenSourceOverride use{screen};
    open();
    capture([](qr::TTCaptureImageTool& tool) {
        select(tool, 90, 70, 300, 300);
        tool.btn_OK->click();
    });
    EXPECT_EQ(window->mmo_Self->toPlainText(), QStringLiteral("二维码 test"));
    EXPECT_EQ(window->QRCode().Data(), QStringLiteral("二维码 test"));
    EXPECT_EQ(window->cbbErrorCorrectionLevel->currentIndex(), 1);
}

TEST_F(QrCaptureTest, NoCodeShowsTheErrorAndChangesNothing) {
    platform::ImageScreen screen{screenWithCode(QStringLiteral("by ormel"), 3)};
    platform::ScreenSourceOverride use{screen};
    open();
    capture([](qr::TTCaptureImageTool& tool) {
        // The symbol ends well left of x 400, so this region holds only the grey background.
        select(tool, 400, 300, 500, 400); // beside the code
        tool.btn_OK->click();
    });
    // Exactly one box is expected. Its caption, icon and owner are checked as well as its text.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const auto box = dialogs.messages()[0];
    EXPECT_EQ(box.text, QStringLiteral("不能识别的二维码！"));
    EXPECT_EQ(box.caption, QStringLiteral("错误"));
    EXPECT_EQ(box.icon, platform::MsgIcon::Error);
    EXPECT_EQ(box.owner, window.data());
    // On failure the box stays empty, and the level list keeps index 0 although the screen's code
    // was drawn at level 3.
    EXPECT_EQ(window->mmo_Self->toPlainText(), QString());
    // CodeText still gives "by ormel", the text the window opens with.
    EXPECT_EQ(window->CodeText(), QStringLiteral("by ormel"));
    EXPECT_EQ(window->cbbErrorCorrectionLevel->currentIndex(), 0);
}

TEST_F(QrCaptureTest, ABarcodeOfAnotherKindIsNoCode) {
    // Width 0 lets the writer choose the width. Height 60 makes bars 60 rows tall.
    const ZXing::BitMatrix bars =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).encode(L"12345678", 0, 60);
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Each bit becomes a 2-by-2 block: d from 0 to 3 gives offsets (d / 2, d % 2) = (0,0), (0,1),
    // (1,0), (1,1).
    for (int y = 0; y < bars.height(); ++y)
        for (int x = 0; x < bars.width(); ++x)
            for (int d = 0; d < 4; ++d)
                if (bars.get(x, y))
                    picture.setPixel(100 + 2 * x + d / 2, 100 + 2 * y + d % 2, qRgb(0, 0, 0));
    platform::ImageScreen screen{picture};
    platform::ScreenSourceOverride use{screen};
    open();
    capture([&](qr::TTCaptureImageTool& tool) {
        // The selection reaches 20 pixels before the bars and 20 pixels beyond their doubled width
        // and height, so the whole barcode is inside.
        select(tool, 80, 80, 120 + 2 * bars.width(), 120 + 2 * bars.height());
        tool.btn_OK->click();
    });
    // A readable barcode of another format gets the same message as an empty region.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("不能识别的二维码！")});
    EXPECT_EQ(window->mmo_Self->toPlainText(), QString());
    EXPECT_EQ(window->QRCode().Data(), QStringLiteral("by ormel"));
}

TEST_F(QrCaptureTest, OnePixelIsNoCode) {
    platform::ImageScreen screen{screenWithCode(QStringLiteral("by ormel"), 0)};
    platform::ScreenSourceOverride use{screen};
    open();
    capture([](qr::TTCaptureImageTool& tool) {
        // Press and release at one point with no move select no more than one pixel. The region is
        // far too small to hold a code, even though it lies on it.
        mouse(&tool, QEvent::MouseButtonPress, Qt::LeftButton, 150, 150);
        mouse(&tool, QEvent::MouseButtonRelease, Qt::LeftButton, 150, 150);
        tool.btn_OK->click();
    });
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("不能识别的二维码！")});
}

TEST_F(QrCaptureTest, CancelledOverlayLeavesTheWindowAlone) {
    platform::ImageScreen screen{screenWithCode(QStringLiteral("by ormel"), 3)};
    platform::ScreenSourceOverride use{screen};
    open();
    capture([](qr::TTCaptureImageTool& tool) {
        // Right-button press and release. Whether these close the overlay or capture() closes it
        // afterwards, nothing may be read and no box may appear.
        mouse(&tool, QEvent::MouseButtonPress, Qt::RightButton, 10, 10);
        mouse(&tool, QEvent::MouseButtonRelease, Qt::RightButton, 10, 10);
    });
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(window->mmo_Self->toPlainText(), QString());
    EXPECT_EQ(window->cbbErrorCorrectionLevel->currentIndex(), 0);
    // The encoder keeps the text the window opened with.
    EXPECT_EQ(window->QRCode().Data(), QStringLiteral("by ormel"));
}

TEST_F(QrCaptureTest, ScreenThatCannotBeReadShowsAnError) {
    // A null image makes the screen grab fail. The button is clicked directly, not through
    // capture(): no overlay appears, so capture()'s callback would not find one.
    platform::ImageScreen screen{QImage()};
    platform::ScreenSourceOverride use{screen};
    open();
    window->btn_Cap->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // contains() is used, so other text may surround this message.
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("无法截取屏幕图像")));
}

} // namespace
} // namespace mosvik::test
