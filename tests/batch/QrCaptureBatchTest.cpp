// Reading a code from the screen in batch mode: the QR window's own preview
// is photographed, installed as the screen, and read back through the
// capture overlay driven with the mouse, the toolbar and the menu.
#include "BatchFixture.h"

#include <QJsonArray>

namespace mosvik::app {
namespace {

// run, path, readJson, outText and errText come from BatchFixture.
class QrCaptureBatchTest : public BatchFixture {
protected:
    // Opens the QR window, draws its code of "by ormel" at level Q and
    // installs the window's picture as the screen; the level is put back
    // to L so that reading the code has something to change.
    QString prologue() const {
        // Both %1 name the same file, so the picture that screenshot writes is the one
        // screen-image installs. The prologue is eight lines, so script lines after it are
        // numbered from 9.
        return QStringLiteral("new\n"
                              "command mosvik1_二维码\n"
                              "window TfQrcode\n"
                              "set pgc1 #2\n"
                              "set cbbErrorCorrectionLevel #2\n"
                              "screenshot \"%1\"\n"
                              "set cbbErrorCorrectionLevel #0\n"
                              "screen-image \"%1\"\n")
            .arg(path("screen.png"));
    }
    // Linear search by name. A miss records a nonfatal failure and returns an empty object, whose
    // "text", "selected" and "visible" then give "", 0 and false, so the test goes on.
    QJsonObject control(const QJsonObject& window, const QString& name) {
        for (const auto& c : window["controls"].toArray())
            if (c.toObject()["name"].toString() == name)
                return c.toObject();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
};

TEST_F(QrCaptureBatchTest, DragConfirmAndFindTheTextInTheWindow) {
    // The drag from 0,0 to 230,230 covers the whole code on the installed screen, and btn_OK reads
    // it into the window.
    ASSERT_EQ(run(prologue() + QStringLiteral("click btn_Cap\n"
                                              "drag 0 0 230 230\n"
                                              "click btn_OK\n"
                                              "dump-window \"%1\"\n")
                                   .arg(path("after.json"))),
              0)
        << errText.toStdString();
    const QJsonObject w = readJson("after.json");
    EXPECT_EQ(w["class"].toString(), "TfQrcode");
    EXPECT_EQ(control(w, "mmo_Self")["text"].toString(), "by ormel");
    // Selected 2 shows that reading the code also set the level back to the one it was drawn with.
    EXPECT_EQ(control(w, "cbbErrorCorrectionLevel")["selected"].toInt(), 2);
    EXPECT_FALSE(outText.contains(QStringLiteral("不能识别的二维码！")));
}

TEST_F(QrCaptureBatchTest, GripsResizeAndMoveTheSelection) {
    // Half the code first, then the bottom-right grip pulled out and the
    // whole selection moved back over the code.
    ASSERT_EQ(run(prologue() + QStringLiteral("click btn_Cap\n"
                                              "drag 20 20 100 100\n"
                                              "drag 100 100 220 220\n"
                                              "drag 50 50 40 40\n"
                                              "dump-window \"%1\"\n"
                                              "click btn_OK\n"
                                              "dump-window \"%2\"\n")
                                   .arg(path("overlay.json"), path("after.json"))),
              0)
        << errText.toStdString();
    // Dumped before btn_OK, so the window is the capture overlay itself, with its toolbar tlb1
    // visible after the drags.
    const QJsonObject overlay = readJson("overlay.json");
    EXPECT_EQ(overlay["class"].toString(), "TTCaptureImageTool");
    EXPECT_TRUE(control(overlay, "tlb1")["visible"].toBool());
    EXPECT_EQ(control(readJson("after.json"), "mmo_Self")["text"].toString(), "by ormel");
}

TEST_F(QrCaptureBatchTest, MenuAndDoubleClickConfirmToo) {
    // The first selection is drawn from the bottom-right corner up to 2,3, so a backward drag must
    // still cover the code, and the 截图 menu item confirms it. The level is reset to #0 so the
    // double-click capture has to set it to 2 again.
    ASSERT_EQ(run(prologue() + QStringLiteral("click btn_Cap\n"
                                              "mouse-press 230 230\n"
                                              "mouse-move 100 100\n"
                                              "mouse-move 2 3\n"
                                              "mouse-release 2 3\n"
                                              "right-click 100 100\n"
                                              "menu 截图\n"
                                              "dump-window \"%1\"\n"
                                              "set cbbErrorCorrectionLevel #0\n"
                                              "click btn_Cap\n"
                                              "drag 0 0 230 230\n"
                                              "double-click 100 100\n"
                                              "dump-window \"%2\"\n")
                                   .arg(path("menu.json"), path("double.json"))),
              0)
        << errText.toStdString();
    EXPECT_EQ(control(readJson("menu.json"), "mmo_Self")["text"].toString(), "by ormel");
    const QJsonObject w = readJson("double.json");
    EXPECT_EQ(control(w, "mmo_Self")["text"].toString(), "by ormel");
    EXPECT_EQ(control(w, "cbbErrorCorrectionLevel")["selected"].toInt(), 2);
}

TEST_F(QrCaptureBatchTest, NoCodeCancelAndExit) {
    // The first capture, at 300 to 400, holds no code. The second is cancelled and the overlay
    // left by right-clicks, and the third by btn_Cancel and the mn_Exit menu item, so none of the
    // later captures reads anything.
    ASSERT_EQ(run(prologue() + QStringLiteral("click btn_Cap\n"
                                              "drag 300 300 400 400\n"
                                              "click btn_OK\n"
                                              "click btn_Cap\n"
                                              "drag 0 0 230 230\n"
                                              "right-click 600 450\n" // outside: cancels
                                              "right-click 5 5\n"     // none left: exits
                                              "click btn_Cap\n"
                                              "drag 0 0 230 230\n"
                                              "click btn_Cancel\n"
                                              "drag 0 0 230 230\n"
                                              "right-click 100 100\n"
                                              "menu mn_Exit\n"
                                              "dump-window \"%1\"\n")
                                   .arg(path("after.json"))),
              0)
        << errText.toStdString();
    // Exactly one error, because only the first capture reached a reading.
    EXPECT_EQ(outText.count(QStringLiteral("[错误] 不能识别的二维码！")), 1);
    const QJsonObject w = readJson("after.json");
    // An empty text and level 0 show that no capture wrote into the window.
    EXPECT_EQ(control(w, "mmo_Self")["text"].toString(), "");
    EXPECT_EQ(control(w, "cbbErrorCorrectionLevel")["selected"].toInt(), 0);
}

TEST_F(QrCaptureBatchTest, ScriptEndingOrFailingInsideTheOverlayStillEnds) {
    // The overlay is still open when the script ends, yet run returns 0.
    EXPECT_EQ(run(prologue() + QStringLiteral("click btn_Cap\n"
                                              "drag 0 0 230 230\n")),
              0)
        << errText.toStdString();
    // Eight prologue lines plus click btn_Cap make the menu line number 10. With no context menu
    // open it fails, run returns 1, and the lines after it are not run, so never.json is not
    // written.
    EXPECT_EQ(run(prologue() + QStringLiteral("click btn_Cap\n"
                                              "menu 截图\n"
                                              "dump-window \"%1\"\n")
                                   .arg(path("never.json"))),
              1);
    EXPECT_TRUE(errText.contains(QStringLiteral("line 10: no context menu is open")))
        << errText.toStdString();
    EXPECT_FALSE(QFile::exists(path("never.json")));
}

// errText is cleared between runs so that each contains check sees only that run's message.
TEST_F(QrCaptureBatchTest, BadPointsAndPicturesAreRefused) {
    EXPECT_EQ(run(QStringLiteral("mouse-press 1\n")), 1);
    EXPECT_TRUE(errText.contains(QStringLiteral("line 1: \"mouse-press\" takes 2 argument(s)")));
    errText.clear();
    EXPECT_EQ(run(QStringLiteral("new\nright-click a b\n")), 1);
    EXPECT_TRUE(errText.contains(QStringLiteral("line 2: \"right-click\" takes whole-number")));
    errText.clear();
    EXPECT_EQ(run(QStringLiteral("screen-image \"%1\"\n").arg(path("missing.png"))), 1);
    EXPECT_TRUE(errText.contains(QStringLiteral("cannot read the picture")));
}

} // namespace
} // namespace mosvik::app
