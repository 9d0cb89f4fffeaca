// The image-editor hand-off against the stand-in host and real editor
// programs: the selection rules, a round trip that changes the pixels (a
// rotated bitmap comes back rotated in place), editors that do not save,
// save another size, write a broken file or cannot be started, and a
// failure injected at every host call of each path.
#include "ExportFixture.h"

#include "export/HandOff.h"
#include "export/OnekeyPS.h"

#include "host/render/Renderer.h"

#include "core/host/HostError.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <gmock/gmock.h>

namespace mosvik::test {
namespace {

using namespace host::model;
using ::testing::ElementsAre;

// A 40 × 20 photograph at 150 dpi whose pixels all differ, turned and moved.
Shape photo() {
    // Width and height are the pixel counts turned into millimetres at the bitmap's 150 dpi, 40 /
    // 150 × 25.4 ≈ 6.77 and 20 / 150 × 25.4 ≈ 3.39, so the shape's size and its resolution agree
    // before any edit.
    Shape s = shape(com::ShapeBitmap, 20, 30, 40 / 150.0 * 25.4, 20 / 150.0 * 25.4);
    s.name = u"照片";
    // Row-major RGB with three bytes a pixel, 40 × 20 × 3 = 2400 bytes; red is x × 6 (0 to 234)
    // and green is y × 12 (0 to 228), so no channel reaches 255 and each position has its own
    // colour, e.g. pixel (17, 11) is (102, 132, 90).
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            bytes.insert(bytes.end(), {uint8_t(x * 6), uint8_t(y * 12), uint8_t(90)});
    // The size and format are set first and the buffer is replaced on the next line; its 2400
    // bytes match 40 × 20 pixels of PixelRgb8.
    s.bitmap.pixels = pixels(40, 20, PixelRgb8);
    s.bitmap.pixels.bytes = bytes;
    s.bitmap.resolutionX = s.bitmap.resolutionY = 150;
    // A matrix that is neither identity nor a plain shift, so the round-trip tests can show that
    // the edited bitmap keeps the exact placement.
    s.matrix = rotation(30).then(translation(12, -4));
    return s;
}

// Each test starts with a document holding the one photo, selected, a window pointer that TearDown
// closes, and a temporary folder whose name has a space and CJK characters.
class OnekeyPSTest : public ExportTest {
protected:
    void SetUp() override {
        // TMPDIR is saved so TearDown can restore it, then pointed at tempDir so files put in the
        // temporary folder land where psdFiles() looks.
        tmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tempDir.path().toUtf8());
        // The editor programs append one line to this log when they finish, and logLines() counts
        // those lines to tell that an editor run has ended.
        qputenv("MOSVIK_TEST_EDITOR_LOG", editorLog().toUtf8());
        doc = host.newDocument(u"版面");
        picture = host.addShape(doc, photo());
        host.setSelection(doc, {picture});
    }
    void TearDown() override {
        // window is null once the form has been deleted, so only a live window is closed; the
        // posted deletes are then delivered so it is gone before the environment is put back.
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("MOSVIK_TEST_EDITOR_LOG");
        // An empty saved value is treated as unset, so a TMPDIR that was missing stays missing
        // rather than becoming an empty string.
        if (tmp_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp_);
    }
    QString editorLog() const { return tempDir.filePath("editor.log"); }
    // Truncating rewrites the whole settings file with only the editor path, so each call replaces
    // any earlier choice.
    void useEditor(const QString& program) {
        QFile f(settingsDir.filePath("mosvik1.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((QStringLiteral("[一键PS]\nPS路径=") + program + "\n").toUtf8());
    }
    // An editor of our own: a script that does `body` to the file "$1".
    QString scriptEditor(const QString& name, const QString& body) {
        const QString path = tempDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The script waits 0.2 s, runs body on the file given as $1, and only then logs "$0 $1",
        // so a new log line means the file has already been written.
        f.write(
            ("#!/bin/sh\nsleep 0.2\n" + body + "\necho \"$0 $1\" >> \"$MOSVIK_TEST_EDITOR_LOG\"\n")
                .toUtf8());
        f.close();
        // Owner-execute lets the shell line at the top run the script directly.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // Answers the confirmation once the editor has finished (or at once
    // when `waitForEditor` is false).
    void answerConfirmation(platform::MsgButton answer, bool waitForEditor = true) {
        // The handler ignores every box except the hand-off confirmation. It counts the log lines
        // before waiting, then polls every 20 ms, for up to 20 s, until one more line appears, so
        // the answer comes only after the editor has written its file.
        dialogs.onShow([this, answer, waitForEditor](const platform::ShownDialog& box) {
            if (box.text != "编辑完成单击确认，放弃编辑单击取消")
                return;
            const int lines = logLines();
            if (waitForEditor) {
                QDeadlineTimer deadline(20000);
                while (logLines() == lines && !deadline.hasExpired())
                    QThread::msleep(20);
            }
            (void)lines;
            dialogs.answerMessage(answer);
        });
    }
    // A missing log counts as 0; each script editor run adds one newline.
    int logLines() const {
        QFile f(editorLog());
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return QString::fromUtf8(f.readAll()).count('\n');
    }
    // create returns null when the form refuses to open (no document, no shapes), so show is
    // called only on a real window, and the pointer is returned for ASSERT_TRUE.
    TfOnekeyPS* open() {
        window = TTBaseForm::create<TfOnekeyPS>(nullptr, host.com());
        if (window)
            window->show();
        return window.data();
    }
    // The drawing is kept in drawing_ so the returned reference outlives the call; it stays valid
    // only until the next page() or shapes() call.
    const Page& page() {
        drawing_ = host.drawing(doc);
        return drawing_.pages[0];
    }
    // A copy of the first layer of the first page, where SetUp put the photo.
    std::vector<Shape> shapes() { return page().layers[0].shapes; }
    QStringList captions() const {
        QStringList texts;
        for (const auto& box : dialogs.messages())
            texts << box.caption;
        return texts;
    }
    // Only .psd files directly in tempDir count; the hand-off's temporary names end in .psd, as
    // TemporaryNamesAreNewEachTime checks.
    QStringList psdFiles() const { return QDir(tempDir.path()).entryList({"*.psd"}, QDir::Files); }

    // QTemporaryDir fills in the XXXXXX; the space in the name forces EditorParameters to quote
    // the path passed to the editor.
    QTemporaryDir tempDir{QDir::tempPath() + "/mosvik1 交接 XXXXXX"};
    host::DocumentId doc = 0;
    Id picture = 0;
    QPointer<TfOnekeyPS> window;
    Drawing drawing_;
    QByteArray tmp_;
};

TEST_F(OnekeyPSTest, TheSelectionMustBeOneBitmap) {
    const Id box = host.addShape(doc, shape(com::ShapeRectangle, 0, 0, 10, 10));
    ASSERT_TRUE(open());
    EXPECT_EQ(window->windowTitle(), "一键PS");
    EXPECT_EQ(window->btn1->text(), "编辑图片");
    struct Case {
        std::vector<Id> selection;
        QString refusal;
    };
    // dialogs is cleared each round so messageTexts() holds only the one refusal for that
    // selection.
    for (const Case& c : {Case{{}, "请选择一个对象！"}, Case{{box, picture}, "只能选择一个对象！"},
                          Case{{box}, "请选择一个位图！"}}) {
        host.setSelection(doc, c.selection);
        dialogs.clear();
        window->btn1->click();
        EXPECT_THAT(messageTexts(), ElementsAre(c.refusal));
        EXPECT_EQ(dialogs.messages()[0].caption, "错误");
        EXPECT_EQ(dialogs.messages()[0].icon, platform::MsgIcon::Error);
    }
    EXPECT_TRUE(host.undoSteps(doc).size() == 2u); // the two shapes created
}

TEST_F(OnekeyPSTest, RefusesToOpenWithoutShapes) {
    // With no document open the form refuses; with a new document that has no shapes it refuses
    // again, giving the second message.
    host.closeDocument(doc);
    EXPECT_EQ(open(), nullptr);
    host.newDocument();
    EXPECT_EQ(open(), nullptr);
    EXPECT_THAT(messageTexts(), ElementsAre("没有文档被打开！", "到少需要一个对象！"));
}

TEST_F(OnekeyPSTest, TemporaryNamesAreNewEachTime) {
    // A fixed prefix, eight letters or digits, and .psd; fifty calls in the same folder must give
    // fifty distinct paths.
    const QRegularExpression form("^ormel2016[A-Za-z0-9]{8}\\.psd$");
    QStringList names;
    for (int i = 0; i < 50; ++i) {
        const QString path = exporting::HandOffFileName(tempDir.path());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(tempDir.path()).absoluteFilePath());
        EXPECT_TRUE(form.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
        names << path;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 50);
    // A path without a space is passed as it is; a path with a space is wrapped in double quotes.
    EXPECT_EQ(exporting::EditorParameters("/tmp/a.psd"), "/tmp/a.psd");
    EXPECT_EQ(exporting::EditorParameters("/tmp/a b.psd"), "\"/tmp/a b.psd\"");
}

TEST_F(OnekeyPSTest, AnEditedPictureComesBackRotatedInItsPlaceAsOneStep) {
    useEditor(MOSVIK_TEST_EDITOR_INVERT);
    // The answer must be set before the click, because the confirmation box is shown while the
    // click is still running.
    answerConfirmation(platform::BtnOk);
    const Shape before = shapes().at(0);
    ASSERT_TRUE(open());
    window->btn1->click();

    // The confirmation is the only box, so the picture came back without an error.
    EXPECT_THAT(messageTexts(), ElementsAre("编辑完成单击确认，放弃编辑单击取消"));
    EXPECT_EQ(dialogs.messages()[0].caption, "提示");
    EXPECT_EQ(dialogs.messages()[0].buttons, platform::BtnOk | platform::BtnCancel);
    EXPECT_TRUE(window->isVisible());
    const auto after = shapes();
    ASSERT_EQ(after.size(), 1u);
    const Shape& edited = after[0];
    // The id is new, so the bitmap was replaced by another shape; its matrix, position and size
    // equal the old ones, so the picture sits where it was.
    EXPECT_NE(edited.id, before.id);
    EXPECT_EQ(edited.type, com::ShapeBitmap);
    EXPECT_EQ(edited.matrix, before.matrix);
    EXPECT_NEAR(edited.x, before.x, 1e-9);
    EXPECT_NEAR(edited.y, before.y, 1e-9);
    EXPECT_NEAR(edited.width, before.width, 1e-9);
    EXPECT_NEAR(edited.height, before.height, 1e-9);
    ASSERT_EQ(edited.bitmap.pixels.width, 40);
    ASSERT_EQ(edited.bitmap.pixels.height, 20);
    // The editor inverted every colour; the pixels came out unrotated.
    const QImage was = host::render::toQImage(before.bitmap.pixels);
    const QImage is = host::render::toQImage(edited.bitmap.pixels);
    // Two corners, an inner point and the far corner are sampled; a tolerance of 1 allows for
    // rounding in the inversion. Blue is 90 everywhere and is not compared.
    for (QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(17, 11), QPoint(39, 19)}) {
        EXPECT_NEAR(qRed(is.pixel(p)), 255 - qRed(was.pixel(p)), 1);
        EXPECT_NEAR(qGreen(is.pixel(p)), 255 - qGreen(was.pixel(p)), 1);
    }
    // The new shape ends up selected, and the newest undo step, at the front, carries the window's
    // name.
    EXPECT_EQ(host.drawing(doc).selection, std::vector<Id>{edited.id});
    EXPECT_EQ(host.undoSteps(doc).front(), u"一键PS");
    EXPECT_TRUE(psdFiles().isEmpty()) << "the temporary file is deleted";
    EXPECT_FALSE(host.optimization());

    auto d = host.documentObject(doc);
    // Undoing one step brings back the original shape with its old id, so the whole replacement
    // was a single step.
    com::check(d, d->Undo(1));
    EXPECT_EQ(shapes(), std::vector<Shape>{before});
}

TEST_F(OnekeyPSTest, APictureSavedAtAnotherSizeAndModeTakesTheOldPlaceAndSize) {
    // This editor saves 80 pixels across, and 80 / 300 × 25.4 ≈ 6.77 mm is still the old width, so
    // the shape keeps its size and the resolution doubles instead.
    useEditor(MOSVIK_TEST_EDITOR_RESIZE);
    answerConfirmation(platform::BtnOk);
    const Shape before = shapes().at(0);
    ASSERT_TRUE(open());
    window->btn1->click();
    const auto after = shapes();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].bitmap.pixels.width, 80);
    EXPECT_EQ(after[0].matrix, before.matrix);
    EXPECT_NEAR(after[0].width, before.width, 1e-9);
    EXPECT_NEAR(after[0].height, before.height, 1e-9);
    EXPECT_NEAR(after[0].bitmap.resolutionX, 300, 1e-6) << "twice the pixels on the same size";
}

TEST_F(OnekeyPSTest, NoSaveOrCancelChangesNothing) {
    struct Case {
        const char* editor;
        platform::MsgButton answer;
    };
    // An editor that saves nothing, answered OK, and an inverting editor, answered Cancel, must
    // both leave the drawing and the undo list untouched.
    for (const Case& c : {Case{MOSVIK_TEST_EDITOR_NOSAVE, platform::BtnOk},
                          Case{MOSVIK_TEST_EDITOR_INVERT, platform::BtnCancel}}) {
        useEditor(c.editor);
        answerConfirmation(c.answer);
        const Drawing before = host.drawing(doc);
        const auto steps = host.undoSteps(doc);
        ASSERT_TRUE(open());
        window->btn1->click();
        EXPECT_EQ(host.drawing(doc), before) << c.editor;
        EXPECT_EQ(host.undoSteps(doc), steps) << "an unchanged drawing makes no step";
        EXPECT_EQ(host.openGroupDepth(doc), 0);
        EXPECT_TRUE(window->isVisible());
        // Each round closes and deletes its window so the next open() makes a new one.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(psdFiles().size(), 2) << "kept in the temporary folder";
}

TEST_F(OnekeyPSTest, AnEditorThatCannotStartIsReportedAndNothingChanges) {
    // No "PS路径": Photoshop.exe, which this machine does not have.
    const QByteArray path = qgetenv("PATH");
    // With PATH set to the empty temporary folder the default program cannot be found; PATH is
    // restored right after the click, before any assertion can end the test early.
    qputenv("PATH", tempDir.path().toUtf8());
    const Drawing before = host.drawing(doc);
    ASSERT_TRUE(open());
    window->btn1->click();
    qputenv("PATH", path);
    // A single error box, naming the program, because the editor never started.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.contains("Photoshop.exe"));
    EXPECT_EQ(dialogs.messages()[0].caption, "错误");
    EXPECT_EQ(host.drawing(doc), before);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OnekeyPSTest, ABrokenFileOrABitmapWithoutResolutionGivesAnErrorAndChangesNothing) {
    // The script overwrites the file with a line of text, so reading it back as PSD fails.
    useEditor(scriptEditor("破坏", "echo broken > \"$1\""));
    answerConfirmation(platform::BtnOk);
    const Drawing before = host.drawing(doc);
    ASSERT_TRUE(open());
    window->btn1->click();
    EXPECT_EQ(host.drawing(doc), before);
    ASSERT_THAT(captions(), ElementsAre("提示", "DEBUG"));
    EXPECT_TRUE(dialogs.messages()[1].text.contains("PSD"))
        << dialogs.messages()[1].text.toStdString();

    // The horizontal resolution is set to zero through a host edit; the next click adds only one
    // DEBUG box and no confirmation, so this case fails before the editor is started.
    host.edit(doc, u"no resolution",
              [&](Drawing& d) { locate(d, picture)->shape().bitmap.resolutionX = 0; });
    const Drawing zero = host.drawing(doc);
    window->btn1->click();
    EXPECT_EQ(host.drawing(doc), zero) << "the matrix is put back";
    EXPECT_THAT(captions(), ElementsAre("提示", "DEBUG", "DEBUG"));
    EXPECT_TRUE(window->isVisible());
}

// Each path of the hand-off with the n-th host call failing, for every n:
// nothing left open, every reference back, the window shown, and at most
// one undo step back to the drawing as it was.
TEST_F(OnekeyPSTest, AFailureAtAnyHostCallLeavesNothingBehind) {
    struct Path {
        const char* name;
        const char* editor;
        platform::MsgButton answer;
    };
    for (const Path& path : {Path{"OK", MOSVIK_TEST_EDITOR_INVERT, platform::BtnOk},
                             Path{"取消", MOSVIK_TEST_EDITOR_NOSAVE, platform::BtnCancel},
                             Path{"OK 未保存", MOSVIK_TEST_EDITOR_NOSAVE, platform::BtnOk}}) {
        useEditor(path.editor);
        // n counts up from 1; each round rebuilds the document because an earlier round may have
        // replaced the photo or left an undo step.
        for (int n = 1;; ++n) {
            host.closeDocument(doc);
            // Events of the closed document are delivered before the new one is made.
            QCoreApplication::processEvents();
            doc = host.newDocument(u"版面");
            picture = host.addShape(doc, photo());
            host.setSelection(doc, {picture});
            ASSERT_TRUE(open());
            // Without waiting: the editors that matter here do not save.
            answerConfirmation(path.answer,
                               path.answer == platform::BtnOk &&
                                   std::string(path.editor) == MOSVIK_TEST_EDITOR_INVERT);
            // Baselines are taken just before the click: the drawing, the undo count, the
            // outstanding references and the faults injected so far.
            const Drawing before = host.drawing(doc);
            const auto steps = host.undoSteps(doc).size();
            const long references = host.outstandingReferences();
            const size_t injected = host.faults().injected().size();
            // The n-th host call from here on fails; if the path makes fewer than n calls, nothing
            // is injected.
            host.faults().failNthCall(n);
            window->btn1->click();
            // failed tells whether the fault fired during this click; clear() stops further faults
            // so the checks and the undo below run normally.
            const bool failed = host.faults().injected().size() > injected;
            host.faults().clear();
            const std::string where =
                std::string(path.name) + " failing at call " + std::to_string(n);
            EXPECT_EQ(host.openGroupDepth(doc), 0) << where;
            EXPECT_FALSE(host.optimization()) << where;
            EXPECT_EQ(host.outstandingReferences(), references) << where;
            EXPECT_TRUE(window->isVisible()) << where;
            // At most one undo step may be made; when a fault fired after that step existed,
            // undoing it must give back the pages as they were.
            const auto made = host.undoSteps(doc).size() - steps;
            EXPECT_LE(made, 1u) << where;
            if (made == 1 && failed) {
                auto d = host.documentObject(doc);
                com::check(d, d->Undo(1));
            }
            if (failed) {
                EXPECT_EQ(host.drawing(doc).pages, before.pages) << where;
            }
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // A click with no fault means n went past the last host call of this path, so every
            // call has been tried.
            if (!failed)
                break;
        }
    }
}

} // namespace
} // namespace mosvik::test
