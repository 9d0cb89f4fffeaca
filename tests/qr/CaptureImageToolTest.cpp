// The capture overlay as a person uses it, on an installed screen image:
// drawing out, adjusting and moving a selection, the toolbar, the menu, the
// confirm, cancel and exit actions, and the image it hands back.
#include "qr/CaptureImageTool.h"
#include "qr/CaptureArtwork.h"

#include "platform/Screen.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace mosvik::qr {

// Declares the PrintTo overload defined in CaptureGeometryTest.cpp, so TRect failures print the
// same way here; both files must be linked into one program.
void PrintTo(const TRect& r, std::ostream* out);

namespace {

// Every pixel tells where it is, so a copied region can be checked.
QImage patternImage(int w, int h) {
    // Red is x mod 256 and green is y mod 256. Blue holds the multiples of 256, so positions past
    // 255 still differ: (300, 20) gives (44, 20, 16).
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return image;
}

// The members come in a required order. The image, then the source with a 400 × 280 work area,
// then the override are all built before SetUp creates the tool, so the tool freezes this pattern.
// They are destroyed in reverse, so the tool goes before the previous source is restored.
class CaptureImageToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool = std::make_unique<TTCaptureImageTool>(nullptr);
        tool->show();
    }

    void send(QEvent::Type type, Qt::MouseButton button, int x, int y,
              Qt::MouseButtons held = Qt::NoButton) {
        // Events are delivered synchronously, with the global position taken from mapToGlobal;
        // held is the button state the tool sees.
        const QPointF p(x, y);
        QMouseEvent e(type, p, tool->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(tool.get(), &e);
    }
    void press(int x, int y) {
        send(QEvent::MouseButtonPress, Qt::LeftButton, x, y, Qt::LeftButton);
    }
    void move(int x, int y, bool held) {
        send(QEvent::MouseMove, Qt::NoButton, x, y, held ? Qt::LeftButton : Qt::NoButton);
    }
    // The release reports no held buttons, since the left button is already up.
    void release(int x, int y) { send(QEvent::MouseButtonRelease, Qt::LeftButton, x, y); }
    void drag(int x1, int y1, int x2, int y2) {
        // The midpoint move makes the tool see at least one move with the button held between the
        // press and the release.
        press(x1, y1);
        move((x1 + x2) / 2, (y1 + y2) / 2, true);
        move(x2, y2, true);
        release(x2, y2);
    }
    void rightClick(int x, int y) {
        send(QEvent::MouseButtonPress, Qt::RightButton, x, y, Qt::RightButton);
        send(QEvent::MouseButtonRelease, Qt::RightButton, x, y);
    }
    void doubleClick(int x, int y) {
        // Sends press, release, double-click, release. The last release is sent only if the tool
        // is still shown, because a confirming double-click hides it.
        press(x, y);
        release(x, y);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton, x, y, Qt::LeftButton);
        if (tool->isVisible())
            release(x, y);
    }

    // The image is 400 × 300, and its bottom 20 rows lie outside the work area.
    QImage screen = patternImage(400, 300);
    platform::ImageScreen source{screen, QRect(0, 0, 400, 280)};
    platform::ScreenSourceOverride useScreen{source};
    std::unique_ptr<TTCaptureImageTool> tool;
};

TEST_F(CaptureImageToolTest, CoversTheScreenWithItsFrozenImage) {
    // The overlay takes the image's full size, not the work area. It has no selection yet, and its
    // menu has four entries with a separator at index 2.
    EXPECT_EQ(tool->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(tool->WorkArea(), QRect(0, 0, 400, 280));
    EXPECT_EQ(tool->BackGroundImage(), screen);
    EXPECT_FALSE(tool->SelectedImage());
    EXPECT_FALSE(tool->tlb1->isVisible());
    EXPECT_EQ(tool->DrawStyle(), dsNone);
    EXPECT_EQ(tool->OperateManager().OperateCount(), 0);
    EXPECT_EQ(tool->tlb1->size(), QSize(48, 24));
    EXPECT_EQ(tool->btn_OK->size(), QSize(24, 24));
    ASSERT_EQ(tool->pm1->actions().size(), 4);
    EXPECT_EQ(tool->N1->text(), QStringLiteral("截图"));
    EXPECT_EQ(tool->N2->text(), QStringLiteral("取消"));
    EXPECT_TRUE(tool->pm1->actions()[2]->isSeparator());
    EXPECT_EQ(tool->mn_Exit->text(), QStringLiteral("退出"));
}

TEST_F(CaptureImageToolTest, ADragSelectsAndShowsTheToolBar) {
    drag(50, 40, 150, 100);
    EXPECT_TRUE(tool->SelectedImage());
    EXPECT_EQ(tool->SelectImageRect(), (TRect{50, 40, 100, 60}));
    EXPECT_TRUE(tool->tlb1->isVisible());
    // The bar sits at 150 - 48 - 2 across and 100 + 2 down, as ToolBarPosition places it.
    EXPECT_EQ(tool->tlb1->pos(), QPoint(150 - 48 - 2, 102));
    EXPECT_EQ(tool->SizeGripRectList().size(), 8u);
}

TEST_F(CaptureImageToolTest, DraggingBackwardsGivesTheSameSelection) {
    drag(150, 100, 50, 40);
    EXPECT_EQ(tool->SelectImageRect(), (TRect{50, 40, 100, 60}));
}

TEST_F(CaptureImageToolTest, AClickSelectsOnePixel) {
    // A click without movement selects 1 × 1, like the floor in NormalizeRect, and confirming
    // copies exactly that pixel.
    press(70, 80);
    release(70, 80);
    EXPECT_TRUE(tool->SelectedImage());
    EXPECT_EQ(tool->SelectImageRect(), (TRect{70, 80, 1, 1}));
    EXPECT_TRUE(tool->tlb1->isVisible());
    tool->btn_OK->click();
    EXPECT_EQ(tool->result(), TTCaptureImageTool::mrOk);
    EXPECT_EQ(tool->Image().size(), QSize(1, 1));
    EXPECT_EQ(tool->Image().pixel(0, 0), screen.pixel(70, 80));
}

TEST_F(CaptureImageToolTest, ConfirmedImageIsTheFrozenSelection) {
    drag(30, 20, 130, 70);
    tool->btn_OK->click();
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(tool->result(), TTCaptureImageTool::mrOk);
    const QImage image = tool->Image();
    ASSERT_EQ(image.size(), QSize(100, 50));
    // The image is converted because its format may differ from the pattern's; only the pixel
    // content is compared.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), screen.copy(30, 20, 100, 50));
}

TEST_F(CaptureImageToolTest, ConfirmByMenuAndByDoubleClickInside) {
    drag(30, 20, 130, 70);
    rightClick(60, 40);
    EXPECT_TRUE(tool->pm1->isVisible());
    tool->pm1->hide();
    tool->N1->trigger();
    EXPECT_EQ(tool->result(), TTCaptureImageTool::mrOk);
    EXPECT_EQ(tool->Image().size(), QSize(100, 50));

    // The first tool is closed, so a fresh one is made. The fixture's screen override is still in
    // force.
    tool = std::make_unique<TTCaptureImageTool>(nullptr);
    tool->show();
    drag(30, 20, 130, 70);
    doubleClick(200, 200); // outside: nothing
    EXPECT_TRUE(tool->isVisible());
    doubleClick(60, 40);
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(tool->result(), TTCaptureImageTool::mrOk);
    EXPECT_EQ(tool->Image().size(), QSize(100, 50));
}

TEST_F(CaptureImageToolTest, RightClickBeforeAnySelectionExits) {
    // With no selection, a right-click exits with mrCancel and leaves a null image.
    move(20, 20, false);
    rightClick(20, 20);
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(tool->result(), TTCaptureImageTool::mrCancel);
    EXPECT_TRUE(tool->Image().isNull());
}

TEST_F(CaptureImageToolTest, RightClickOutsideCancelsTheSelectionOnly) {
    // With a selection, a right-click outside clears it and resets the grip, but the overlay stays
    // open for a new drag.
    drag(30, 20, 130, 70);
    rightClick(300, 200);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_FALSE(tool->SelectedImage());
    EXPECT_EQ(tool->SelectImageRect(), TRect());
    EXPECT_FALSE(tool->tlb1->isVisible());
    EXPECT_EQ(tool->SizeGrip(), sgNone);
    // A new selection can be drawn.
    drag(10, 10, 20, 30);
    EXPECT_EQ(tool->SelectImageRect(), (TRect{10, 10, 10, 20}));
}

TEST_F(CaptureImageToolTest, CancelButtonAndMenuCancelTheSelection) {
    drag(30, 20, 130, 70);
    tool->btn_Cancel->click();
    EXPECT_FALSE(tool->SelectedImage());
    EXPECT_TRUE(tool->isVisible());
    drag(30, 20, 130, 70);
    tool->N2->trigger();
    EXPECT_FALSE(tool->SelectedImage());
    EXPECT_TRUE(tool->isVisible());
    tool->mn_Exit->trigger();
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(tool->result(), TTCaptureImageTool::mrCancel);
}

TEST_F(CaptureImageToolTest, ClickOutsideAwayFromTheGripsChangesNothing) {
    // A press outside the selection and away from every grip neither starts a new selection nor
    // moves the existing one.
    drag(30, 20, 130, 70);
    move(300, 200, false);
    EXPECT_EQ(tool->SizeGrip(), sgNone);
    press(300, 200);
    move(320, 220, true);
    release(320, 220);
    EXPECT_EQ(tool->SelectImageRect(), (TRect{30, 20, 100, 50}));
    EXPECT_TRUE(tool->tlb1->isVisible());
}

TEST_F(CaptureImageToolTest, HoverSetsGripAndCursor) {
    // The cursor follows the grip: top-left uses SizeFDiag, top-right SizeBDiag, the edges the
    // vertical or horizontal shape, and the inside SizeAll. Outside, the shape is BitmapCursor,
    // meaning a pixmap cursor.
    drag(30, 20, 130, 70);
    move(30, 20, false);
    EXPECT_EQ(tool->SizeGrip(), gsTopLeft);
    EXPECT_EQ(tool->cursor().shape(), Qt::SizeFDiagCursor);
    move(80, 20, false);
    EXPECT_EQ(tool->SizeGrip(), gsTop);
    EXPECT_EQ(tool->cursor().shape(), Qt::SizeVerCursor);
    move(130, 45, false);
    EXPECT_EQ(tool->SizeGrip(), gsRight);
    EXPECT_EQ(tool->cursor().shape(), Qt::SizeHorCursor);
    move(130, 20, false);
    EXPECT_EQ(tool->cursor().shape(), Qt::SizeBDiagCursor);
    move(80, 45, false);
    EXPECT_EQ(tool->SizeGrip(), gsAll);
    EXPECT_EQ(tool->cursor().shape(), Qt::SizeAllCursor);
    move(300, 200, false);
    EXPECT_EQ(tool->SizeGrip(), sgNone);
    EXPECT_EQ(tool->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(CaptureImageToolTest, LeftGripPastTheRightEdgeTurnsTheSelectionOver) {
    drag(30, 20, 130, 70);
    move(30, 45, false);
    ASSERT_EQ(tool->SizeGrip(), gsLeft);
    // The bar hides while a grip is held. SelectImageRect reports the normalised working
    // rectangle, so the zero width at 130 is shown as 1.
    press(30, 45);
    EXPECT_FALSE(tool->tlb1->isVisible());
    move(129, 45, true);
    EXPECT_EQ(tool->SelectImageRect(), (TRect{129, 20, 1, 50}));
    move(130, 45, true);
    EXPECT_EQ(tool->SelectImageRect(), (TRect{130, 20, 1, 50}));
    move(160, 45, true);
    EXPECT_EQ(tool->SelectImageRect(), (TRect{130, 20, 30, 50}));
    release(160, 45);
    EXPECT_TRUE(tool->tlb1->isVisible());
    EXPECT_EQ(tool->SizeGrip(), sgNone);
    // The working rectangle starts again from the shown one.
    move(160, 45, false);
    ASSERT_EQ(tool->SizeGrip(), gsRight);
    press(160, 45);
    move(170, 45, true);
    release(170, 45);
    EXPECT_EQ(tool->SelectImageRect(), (TRect{130, 20, 40, 50}));
}

TEST_F(CaptureImageToolTest, MovingTheSelection) {
    drag(30, 20, 130, 70);
    move(80, 45, false);
    ASSERT_EQ(tool->SizeGrip(), gsAll);
    // The two steps add (10, 5) and (10, 10), so the origin moves from (30, 20) to (50, 35).
    press(80, 45);
    move(90, 50, true);
    move(100, 60, true);
    release(100, 60);
    EXPECT_EQ(tool->SelectImageRect(), (TRect{50, 35, 100, 50}));
    tool->btn_OK->click();
    EXPECT_EQ(tool->Image().convertToFormat(QImage::Format_RGB32), screen.copy(50, 35, 100, 50));
}

TEST_F(CaptureImageToolTest, ToolBarGoesAboveWhenNoRoomBelowTheWorkArea) {
    // 270 + 2 + 24 = 296 is past 280, so the bar goes above at 200 - 26. Its x is 200 - 48 - 2 =
    // 150.
    drag(100, 200, 200, 270); // work area ends at 280
    EXPECT_EQ(tool->tlb1->pos(), QPoint(150, 200 - 26));
}

TEST_F(CaptureImageToolTest, ConfirmWithoutSelectionKeepsTheOverlayOpen) {
    // Calling the handler directly with no selection leaves the overlay open and the image null.
    tool->btn_OKClick();
    EXPECT_TRUE(tool->isVisible());
    EXPECT_TRUE(tool->Image().isNull());
}

TEST_F(CaptureImageToolTest, KeysDoNothing) {
    // Even Escape does not close the overlay.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(tool.get(), &escape);
    EXPECT_TRUE(tool->isVisible());
}

TEST_F(CaptureImageToolTest, PaintsTheShadeOutlineAndGrips) {
    drag(100, 100, 200, 150);
    // The widget is rendered offscreen. (98, 98) lies in the top-left grip square, 98..102, of the
    // selection at (100, 100).
    const QImage shot = tool->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Inside the selection: the frozen image untouched.
    EXPECT_EQ(shot.pixel(150, 125), screen.pixel(150, 125));
    // Outside: shaded towards grey.
    EXPECT_NE(shot.pixel(300, 250), screen.pixel(300, 250));
    // A grip square is solid dark red.
    EXPECT_EQ(shot.pixel(98, 98), qRgb(180, 0, 0));
}

TEST_F(CaptureImageToolTest, ShowModalReturnsTheResult) {
    // ShowModal runs its own event loop. The zero-delay timer fires inside it, after the tool is
    // shown, and drives the clicks. A press at (10, 10) and a release at (20, 20) with no move
    // still select 10 × 10.
    QTimer::singleShot(0, tool.get(), [this] {
        press(10, 10);
        release(20, 20);
        tool->btn_OK->click();
    });
    EXPECT_EQ(tool->ShowModal(), TTCaptureImageTool::mrOk);
    EXPECT_EQ(tool->Image().size(), QSize(10, 10));
    tool = std::make_unique<TTCaptureImageTool>(nullptr);
    QTimer::singleShot(0, tool.get(), [this] { rightClick(10, 10); });
    EXPECT_EQ(tool->ShowModal(), TTCaptureImageTool::mrCancel);
}

TEST(CaptureScaledScreenTest, ImageHasTheSelectionsSizeInOverlayPixels) {
    // A screen scaled by 2: 800 × 600 device pixels for a 400 × 300 overlay.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.fillRect(200, 100, 200, 100, Qt::black); // (100, 50) 100 × 50 in overlay pixels
    }
    picture.setDevicePixelRatio(2);
    platform::ImageScreen source{picture};
    platform::ScreenSourceOverride use{source};
    TTCaptureImageTool tool(nullptr);
    tool.show();
    EXPECT_EQ(tool.geometry(), QRect(0, 0, 400, 300));
    const auto press = [&](QEvent::Type type, int x, int y) {
        QMouseEvent e(type, QPointF(x, y), tool.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&tool, &e);
    };
    press(QEvent::MouseButtonPress, 90, 40);
    press(QEvent::MouseButtonRelease, 210, 110);
    tool.btn_OK->click();
    const QImage image = tool.Image();
    ASSERT_EQ(image.size(), QSize(120, 70));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(60, 35), qRgb(0, 0, 0));
}

TEST(CaptureArtworkTest, CursorSizesAndHotSpot) {
    // At every size, the top-left tip is opaque and the top-right corner is clear. At scale 1 the
    // hot spot is the tip, (0, 0).
    for (int size : {16, 32, 48}) {
        const QImage image = CaptureCursorImage(size);
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_GT(qAlpha(image.pixel(0, 0)), 0) << size;        // the tip
        EXPECT_EQ(qAlpha(image.pixel(size - 1, 0)), 0) << size; // clear
    }
    EXPECT_EQ(CaptureCursor(1.0).hotSpot(), QPoint(0, 0));
    EXPECT_EQ(OkIconImage().size(), QSize(16, 16));
    EXPECT_EQ(CancelIconImage().size(), QSize(16, 16));
}

TEST(CaptureScreenTest, AScreenThatCannotBeReadIsAClearError) {
    platform::ImageScreen none{QImage()};
    platform::ScreenSourceOverride use{none};
    // The constructor grabs the screen at once, so an unreadable screen throws ScreenError before
    // any tool exists.
    EXPECT_THROW(TTCaptureImageTool(nullptr), platform::ScreenError);
}

} // namespace
} // namespace mosvik::qr
