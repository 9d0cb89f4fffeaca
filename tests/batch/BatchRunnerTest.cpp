// The batch runner driving the real plug-in library, loaded with dlopen
// from the build folder, through a host session.
#include "BatchFixture.h"
#include "app/PluginLoader.h"

#include "core/host/HostError.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mosvik::app {
namespace {

using BatchRunnerTest = BatchFixture;

TEST_F(BatchRunnerTest, PageFitSuperUndoRedoAndTheHostDump) {
    // Version 17 is read back as "version" in the dump, showing that the dump reports the host's
    // settings.
    session.host().setVersion(17);
    const auto doc = session.host().newDocument(u"海报");
    // The rectangle spans 10 to 50 by 10 to 30 and the ellipse 60 to 80 by 50 to 70. Their joint
    // box is 70 by 60, which is the fitted page size checked below.
    session.host().addShape(doc, host::model::shape(com::ShapeRectangle, 10, 10, 40, 20));
    session.host().addShape(doc, host::model::shape(com::ShapeEllipse, 60, 50, 20, 20));

    // A dump after each command records the host's state at that point, so one script checks fit,
    // undo and redo in turn.
    ASSERT_EQ(run(QStringLiteral("command mosvik1_页面适配\n"
                                 "dump-host %1\n"
                                 "command mosvik1_超级撤销\n"
                                 "dump-host %2\n"
                                 "command mosvik1_超级重做\n"
                                 "dump-host %3\n")
                      .arg(path("fit.json"), path("undo.json"), path("redo.json"))),
              0)
        << errText.toStdString();

    const auto fit = readJson("fit.json");
    EXPECT_EQ(fit["version"].toInt(), 17);
    EXPECT_EQ(fit["commands"].toArray().size(), 11);
    // The plug-in's bar is picked out of the host's bar list by its name. It stays empty if that
    // name is absent.
    QJsonObject bar;
    for (const auto& b : fit["commandBars"].toArray())
        if (b.toObject()["name"] == "ormel201600401")
            bar = b.toObject();
    EXPECT_EQ(bar["caption"], "Ormel工具");
    EXPECT_TRUE(bar["visible"].toBool());
    const auto items = bar["items"].toArray();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[0].toObject()["command"], "mosvik1_导出图片");
    // Item 7 is the host's separator between the plug-in's commands, and the dump lists it among
    // the bar's 10 items.
    EXPECT_EQ(items[7].toObject()["hostCommand"], "separator");
    EXPECT_EQ(items[9].toObject()["tooltip"], "如果执行了大批量操作，请使用这个");
    const auto fitted = fit["documents"].toArray()[0].toObject();
    EXPECT_EQ(fitted["undo"].toArray()[0], "页面适配");
    EXPECT_DOUBLE_EQ(fitted["pages"].toArray()[0].toObject()["widthMm"].toDouble(), 70);
    EXPECT_DOUBLE_EQ(fitted["pages"].toArray()[0].toObject()["heightMm"].toDouble(), 60);

    const auto undone = readJson("undo.json")["documents"].toArray()[0].toObject();
    // Undo brings back the new page's width of 210 and moves the step onto the redo list.
    EXPECT_DOUBLE_EQ(undone["pages"].toArray()[0].toObject()["widthMm"].toDouble(), 210);
    EXPECT_EQ(undone["redo"].toArray()[0], "页面适配");
    const auto redone = readJson("redo.json")["documents"].toArray()[0].toObject();
    EXPECT_EQ(redone["undo"].toArray()[0], "页面适配");
    // Message boxes shown during a script are printed to the output text, so an empty output means
    // the plug-in raised none.
    EXPECT_TRUE(outText.isEmpty()) << outText.toStdString();
}

TEST_F(BatchRunnerTest, OpensFitsUndoesRedoesAndSavesADrawing) {
    const QString example = QStringLiteral(MOSVIK_EXAMPLES_DIR "/business-card.mvd");
    ASSERT_EQ(run(QStringLiteral("open %1\n"
                                 "command mosvik1_页面适配\n"
                                 "command mosvik1_超级撤销\n"
                                 "command mosvik1_超级重做\n"
                                 "save %2\n"
                                 "save %3\n"
                                 "dump-host %4\n")
                      .arg(example, path("card.mvd"), path("card.svg"), path("host.json"))),
              0)
        << errText.toStdString();

    const auto doc = readJson("host.json")["documents"].toArray()[0].toObject();
    // The document is named after card.mvd even though card.svg was saved after it, so the SVG
    // save leaves the name alone.
    EXPECT_EQ(doc["name"], "card.mvd");
    EXPECT_EQ(doc["undo"].toArray()[0], "页面适配");
    EXPECT_TRUE(doc["redo"].toArray().isEmpty());

    // The saved drawing is the fitted one: the page is the content's box,
    // and the content sits on it.
    host::Application reader;
    // A separate host reads the file back, so the check rests on what was written rather than on
    // the session's memory.
    const auto saved = reader.drawing(reader.openFile(path("card.mvd").toStdU16String()));
    const auto& page = saved.pages[0];
    std::optional<host::model::Box> box;
    // unite starts from the empty optional and grows over every shape on every layer. The box
    // stays empty only if the page has no shapes.
    for (const auto& layer : page.layers)
        for (const auto& shape : layer.shapes)
            box = host::model::unite(box, host::model::bounds(shape));
    ASSERT_TRUE(box);
    EXPECT_NEAR(page.width, box->width, 1e-9);
    EXPECT_NEAR(page.height, box->height, 1e-9);
    EXPECT_NEAR(box->x, page.x, 1e-9);
    EXPECT_NEAR(box->y, page.y, 1e-9);
    EXPECT_TRUE(QFile(path("card.svg")).size() > 0);
}

// Opening goes by what a file holds, whatever its name says; saving still
// goes by the name.
TEST_F(BatchRunnerTest, OpensDrawingsByTheirContentWhateverTheirNames) {
    const QString example = QStringLiteral(MOSVIK_EXAMPLES_DIR "/business-card.mvd");
    ASSERT_EQ(run(QStringLiteral("open %1\nsave %2\nsave %3\n")
                      .arg(example, path("card.mvd"), path("card.svg"))),
              0)
        << errText.toStdString();
    // Each copy's name points to a format other than its content: native content named .cdr and
    // .CDR.bak, and native content named .svg. Each must still open.
    const struct {
        const char* from;
        const char* as;
    } copies[] = {
        {"card.mvd", "名片.cdr"}, {"card.svg", "名片.CDR.bak"}, {"card.mvd", "native.svg"}};
    for (const auto& c : copies) {
        SCOPED_TRACE(c.as);
        ASSERT_TRUE(QFile::copy(path(c.from), path(QString::fromUtf8(c.as))));
        const auto before = session.host().documents().size();
        ASSERT_EQ(run("open " + path(QString::fromUtf8(c.as)) + "\n"), 0) << errText.toStdString();
        // Each open adds exactly one document, and that document is the active one whose shapes
        // are counted.
        ASSERT_EQ(session.host().documents().size(), before + 1);
        size_t shapes = 0;
        const auto drawing = session.host().drawing(session.host().activeDocument());
        for (const auto& layer : drawing.pages[0].layers)
            shapes += layer.shapes.size();
        EXPECT_GT(shapes, 0u);
    }

    // Neither JSON nor XML: the reader of the name says what is wrong.
    const struct {
        const char* name;
        const char* content;
        const char* message;
    } broken[] = {{"empty.cdr", "", "not valid JSON"},
                  {"note.cdr", "hello", "not valid JSON"},
                  {"note.svg", "hello", "note.svg:1: not XML"}};
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        QFile f(path(QString::fromUtf8(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        errText.clear();
        EXPECT_EQ(run("open " + f.fileName() + "\n"), 1);
        EXPECT_TRUE(errText.contains(QString::fromUtf8(c.message))) << errText.toStdString();
    }
}

TEST_F(BatchRunnerTest, DrivesAPlugInWindowByItsNames) {
    session.host().newDocument(u"图");
    // The window line after the click needs a TfAlign window open; otherwise the script stops with
    // 1 and the assertion fails.
    ASSERT_EQ(run(QStringLiteral("command mosvik1_全部\n"
                                 "window TfMain\n"
                                 "dump-window %1\n"
                                 "click btn3\n"
                                 "window TfAlign\n"
                                 "dump-window %2\n"
                                 "screenshot %3\n"
                                 "close\n")
                      .arg(path("main.json"), path("align.json"), path("align.png"))),
              0)
        << errText.toStdString();
    const QImage picture(path("align.png"));
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 50);
    const auto main = readJson("main.json");
    EXPECT_EQ(main["caption"], "主窗口");
    QStringList names;
    for (const auto& c : main["controls"].toArray())
        names << c.toObject()["name"].toString();
    EXPECT_TRUE(names.contains("btn_ToJPG"));
    EXPECT_TRUE(names.contains("btn6"));
    EXPECT_EQ(readJson("align.json")["caption"], "增强对齐");
}

TEST_F(BatchRunnerTest, AFailingLineStopsTheScriptWithItsNumber) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"new\nwindow TfNothing\n", "line 2: no open window of class TfNothing"},
        {"new\nclick btn1\n", "line 2: no target window"},
        {"new\nscreenshot x.png\n", "line 2: no target window"},
        {"new\ncommand mosvik1_不存在\n", "line 2: no plug-in command"},
        {"new\nselect 不存在\n", "line 2: no shape named \"不存在\" on the active page"},
        {"host-version 13\n", "line 1: host-version takes 14 to 18"},
        {"new\n\npage 9\n", "line 3: the document has no page 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        errText.clear();
        EXPECT_EQ(run(QString::fromUtf8(c.script)), 1);
        EXPECT_TRUE(errText.contains(QString::fromUtf8(c.message))) << errText.toStdString();
    }
}

TEST_F(BatchRunnerTest, DisabledCommandIsRefusedLikeAGreyedButton) {
    // No document: the plug-in disables its commands.
    EXPECT_EQ(run("command mosvik1_页面适配\n"), 1);
    EXPECT_TRUE(errText.contains("is disabled"));
}

} // namespace
} // namespace mosvik::app

namespace mosvik::app {
namespace {

// Scripts drive a copy of the library: the settings file beside the
// library a user starts stays as it was.
TEST_F(BatchRunnerTest, ScriptsLeaveTheSettingsOfTheBuiltLibraryAlone) {
    // The settings file sits in the folder of the default plug-in library. Its existence and write
    // time are recorded so any change by the script shows.
    const QString builtSettings =
        QFileInfo(defaultPluginPath()).absoluteDir().filePath(QStringLiteral("mosvik1.ini"));
    const QFileInfo before(builtSettings);
    const bool existed = before.exists();
    const QDateTime written = existed ? before.lastModified() : QDateTime();
    session.host().newDocument(u"图");
    session.host().addShape(session.host().activeDocument(),
                            host::model::shape(com::ShapeRectangle, 0, 0, 10, 10));
    // Setting the combo box is a change the plug-in could save as a setting. Closing the window
    // ends the script's use of it.
    ASSERT_EQ(run(QStringLiteral("command mosvik1_导出图片\nwindow TfToJPG\nset cbb_Resolution 30\n"
                                 "close\n")),
              0)
        << errText.toStdString();
    const QFileInfo after(builtSettings);
    // If the file was missing it must still be missing. If it existed, its write time must be
    // unchanged.
    EXPECT_EQ(after.exists(), existed);
    if (existed) {
        EXPECT_EQ(after.lastModified(), written);
    }
}

} // namespace
} // namespace mosvik::app
