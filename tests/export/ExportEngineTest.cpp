// Export runs against the stand-in host, engine driven directly: the log of
// every branch, the page list, bad values, failures in the middle of a run.
// Cases that need written files run once the host exports bitmaps.
#include "ExportFixture.h"

#include <QImage>

#include "core/host/HostText.h"

#include <QFile>

namespace mosvik::test {
namespace {

using exporting::TExportEngine;
using exporting::TExportRange;

// Every case runs on a three-page document with no objects, so any page that is reached logs a
// skip line. The log always opens with the same two lines and closes with the completion line; the
// case decides what goes between.
TEST_F(ExportTest, PageListRunsLogEveryStep) {
    const auto doc = newDocument(3, {});
    const QString p1 = QStringLiteral("页面 %1 无对象，跳过!").arg(pageName(doc, 1));
    const QString p2 = QStringLiteral("页面 %1 无对象，跳过!").arg(pageName(doc, 2));
    struct Case {
        const char* field;
        QStringList middle;
        int refusals;
    };
    // A single number above the page count gets the page-limit line, and the view counts one
    // refusal. " 7x" reads as 7 and the 11-digit number saturates, so both land there. A reversed
    // or empty range gets only the invalid-range line. In a list, 5 is processed and then skipped
    // as out of range, and a repeated page is processed twice. A range over 10000 pages is refused
    // before any page is processed.
    const Case cases[] = {
        {"5", {"^页码超过了文档的最大页，请重新设置！", "^无效页面范围，请重新输入"}, 1},
        {" 7x", {"^页码超过了文档的最大页，请重新设置！", "^无效页面范围，请重新输入"}, 1},
        {"99999999999", {"^页码超过了文档的最大页，请重新设置！", "^无效页面范围，请重新输入"}, 1},
        {"3-1", {"^无效页面范围，请重新输入"}, 0},
        {"", {"^无效页面范围，请重新输入"}, 0},
        {"1,5", {"处理页：1", p1, "处理页：5", "^页码超出范围跳过"}, 0},
        {"2,2", {"处理页：2", p2, "处理页：2", p2}, 0},
        {"1-99999999999", {"^页码范围过大，一次最多10000页", "^无效页面范围，请重新输入"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto settings = settingsFor(TExportRange::Page);
        settings.pageField = QString::fromUtf8(c.field);
        TRecordingView view;
        TExportEngine engine(host.com(), settings, view);
        engine.RunExport();
        QStringList expected{"^开始处理", "导出页"};
        expected << c.middle << "^处理完成";
        EXPECT_EQ(view.lines, expected);
        EXPECT_EQ(view.refusals, c.refusals);
        // ind stays 0 because no case numbered a file.
        EXPECT_EQ(engine.ind, 0);
    }
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(filesWritten().isEmpty());
}

TEST_F(ExportTest, PageNumbersBelowOneEndTheRunThroughTheHostLookup) {
    newDocument(3, {});
    // Each field parses to page 0 somewhere: "-2" is the range 0 to 2, "1,,2" has an empty item,
    // and "a-b" and "0" give only 0. The host's lookup of page 0 fails, so the run stops with an
    // interrupt line instead of the completion line and shows one message box captioned DEBUG.
    for (const char* field : {"-2", "1,,2", "a-b", "0"}) {
        SCOPED_TRACE(field);
        // Cleared for each case, so that the expected count of one applies to this case only.
        dialogs.clear();
        auto settings = settingsFor(TExportRange::Page);
        settings.pageField = QString::fromUtf8(field);
        TRecordingView view;
        TExportEngine engine(host.com(), settings, view);
        engine.RunExport();
        EXPECT_TRUE(view.lines.contains("处理页：0"));
        EXPECT_FALSE(view.lines.contains("^处理完成"));
        ASSERT_FALSE(view.lines.isEmpty());
        EXPECT_TRUE(view.lines.last().startsWith("^导出中断：")) << view.lines.last().toStdString();
        ASSERT_EQ(dialogs.messages().size(), size_t(1));
        EXPECT_TRUE(dialogs.messages()[0].text.startsWith("Export_"));
        EXPECT_EQ(dialogs.messages()[0].caption, "DEBUG");
    }
}

TEST_F(ExportTest, DocumentRangesWalkEveryPage) {
    const auto first = newDocument(2, {}, u"图1");
    newDocument(1, {}, u"图2");
    // A second document with the same name as first, with one page. It is made last, and after the
    // named run it is the active one.
    const auto twin = newDocument(1, {}, u"图1");
    const QString skip1 = QStringLiteral("页面 %1 无对象，跳过!").arg(pageName(first, 1));
    const QString skip2 = QStringLiteral("页面 %1 无对象，跳过!").arg(pageName(first, 2));
    const QString page1 = QStringLiteral("  处理页面:%1").arg(pageName(first, 1));
    const QString page2 = QStringLiteral("  处理页面:%1").arg(pageName(first, 2));

    {
        SCOPED_TRACE("no document checked");
        TRecordingView view;
        TExportEngine engine(host.com(), settingsFor(TExportRange::Document), view);
        engine.RunExport();
        // With no names checked, the document range exports nothing and still completes.
        EXPECT_EQ(view.lines, QStringList({"^开始处理", "导出文档", "^处理完成"}));
    }
    {
        SCOPED_TRACE("documents of one name are all taken");
        auto settings = settingsFor(TExportRange::Document);
        settings.checkedDocumentNames = QStringList{"图1"};
        TRecordingView view;
        TExportEngine engine(host.com(), settings, view);
        // Selection is by name, so both documents named 图1 are taken. The first contributes two
        // skipped pages and the twin one, and the view's name is set once for each document.
        EXPECT_EQ(engine.CheckedDocuments().size(), size_t(2));
        engine.RunExport();
        const QStringList expected{"^开始处理",
                                   "导出文档",
                                   "  导出文档图1",
                                   "^开始处理文档:图1",
                                   page1,
                                   skip1,
                                   page2,
                                   skip2,
                                   "^文档处理结束:图1",
                                   "  导出文档图1",
                                   "^开始处理文档:图1",
                                   page1,
                                   skip1,
                                   "^文档处理结束:图1",
                                   "^处理完成"};
        EXPECT_EQ(view.lines, expected);
        EXPECT_EQ(view.setNameCalls, 2);
        // The run activates each document it exports, which leaves the last one processed active.
        EXPECT_EQ(host.activeDocument(), twin);
    }
    {
        SCOPED_TRACE("current document");
        // The current-document range uses whichever document is active, so first is activated
        // before the run.
        host.activateDocument(first);
        TRecordingView view;
        TExportEngine engine(host.com(), settingsFor(TExportRange::CurDocument), view);
        engine.RunExport();
        const QStringList expected{
            "^开始处理", "导出当前文档", "^开始处理文档:图1", page1,      skip1,
            page2,       skip2,          "^文档处理结束:图1", "^处理完成"};
        EXPECT_EQ(view.lines, expected);
        EXPECT_EQ(view.setNameCalls, 1);
        // The base name stays 海报; it is not taken from the document name 图1.
        EXPECT_EQ(engine.outFileName, "海报");
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ExportTest, ValuesThatCannotGiveAFileAreRefusedBeforeTheRange) {
    newDocument(1, {1});
    // A plain file in the export folder, used as a location that exists but is not a folder. It is
    // also the only file the test expects to find afterwards.
    QFile notAFolder(folder.filePath("file.txt"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    struct Case {
        const char* resolution;
        const char* scale;
        QString location;
        QString line;
    };
    const QString ok = folder.path();
    // A resolution must read as an integer above zero, so text, 0 and a negative value are
    // refused. A scale of -1 is refused here, while a scale of 0 is handled per image in a later
    // test. A missing folder, a plain file and an empty location are all refused as not existing.
    const Case cases[] = {
        {"abc", "1", ok, "^分辨率无效：abc，请输入大于0的整数"},
        {"0", "1", ok, "^分辨率无效：0，请输入大于0的整数"},
        {"-72", "1", ok, "^分辨率无效：-72，请输入大于0的整数"},
        {"72", "-1", ok, "^缩放倍数无效：-1，请输入大于0的数"},
        {"72", "1", ok + "/missing", "^保存位置不存在：" + ok + "/missing"},
        {"72", "1", notAFolder.fileName(), "^保存位置不存在：" + notAFolder.fileName()},
        {"72", "1", "", "^保存位置不存在："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        auto settings = settingsFor(TExportRange::CurPage);
        settings.resolution = QString::fromUtf8(c.resolution);
        settings.scale = QString::fromUtf8(c.scale);
        settings.location = c.location;
        TRecordingView view;
        TExportEngine engine(host.com(), settings, view);
        engine.RunExport();
        // Each bad value ends the run straight after the start line, before the range line is
        // logged.
        EXPECT_EQ(view.lines, QStringList({"^开始处理", c.line}));
    }
    EXPECT_TRUE(dialogs.shown().empty());
    // Refused runs write nothing, so only the file the test made is left.
    EXPECT_EQ(filesWritten(), QStringList{"file.txt"});
}

TEST_F(ExportTest, ADocumentClosedDuringARunEndsItCleanly) {
    const auto doc = newDocument(2, {});
    TRecordingView view;
    // The hook runs as each line is logged, so the document is closed during its first page and
    // the engine then meets a document that no longer exists.
    view.onLine = [&](const QString& line) {
        if (line.startsWith("  处理页面:"))
            host.closeDocument(doc);
    };
    TExportEngine engine(host.com(), settingsFor(TExportRange::CurDocument), view);
    engine.RunExport();
    // The run still counts as finished even though it never logs the completion line.
    EXPECT_TRUE(engine.Finished());
    EXPECT_FALSE(view.lines.contains("^处理完成"));
    ASSERT_FALSE(dialogs.messages().empty());
    EXPECT_TRUE(dialogs.messages().back().text.startsWith("Export_"))
        << dialogs.messages().back().text.toStdString();
    // Every message box shown carries a debug text; the last one is the box that ended the run.
    for (const auto& box : dialogs.messages()) {
        EXPECT_TRUE(box.text.startsWith("Export_") || box.text.startsWith("ExportPic ++++ "));
    }
    EXPECT_TRUE(filesWritten().isEmpty());
}

// ---- Cases that need the host's bitmap export --------------------------

class ExportFilesTest : public ExportTest {
protected:
    void SetUp() override {
        // Skips every test in this group when the host cannot export bitmaps; only these tests
        // need written files.
        if (!hostExports())
            GTEST_SKIP() << "the host does not export bitmaps yet";
    }
};

TEST_F(ExportFilesTest, FilesAreNamedAndNumberedInRunOrder) {
    // Pages 1 and 3 have objects; page 2 has none.
    const auto doc = newDocument(3, {1, 3});
    const QString p1 = pageName(doc, 1);
    const QString p3 = pageName(doc, 3);
    struct Case {
        bool pageName;
        bool number;
        int fileType;
        const char* field;
        QStringList files;
    };
    // Numbers count written files in the order pages are processed. In "1-3", page 2 is skipped,
    // so page 3 gets -2; in "3,1", page 3 is numbered first. File type 2 gives .png, 0 gives .jpg
    // and 3 gives .bmp. Without the number option the name has no counter. A repeated page is
    // written twice, under two numbers.
    const Case cases[] = {
        {true, true, 2, "1-3", {"海报-" + p1 + "-1.png", "海报-" + p3 + "-2.png"}},
        {false, true, 2, "3,1", {"海报-1.png", "海报-2.png"}},
        {true, false, 0, "1", {"海报-" + p1 + ".jpg"}},
        {true, true, 3, "3,3", {"海报-" + p3 + "-1.bmp", "海报-" + p3 + "-2.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Files from the previous case are removed, so each case sees only its own output.
        for (const QString& f : filesWritten())
            QFile::remove(folder.filePath(f));
        auto settings = settingsFor(TExportRange::Page);
        settings.includePageName = c.pageName;
        settings.addNumber = c.number;
        settings.fileType = c.fileType;
        settings.pageField = QString::fromUtf8(c.field);
        TRecordingView view;
        TExportEngine engine(host.com(), settings, view);
        engine.RunExport();
        QStringList expected = c.files;
        // Only the sorted expected names are compared with filesWritten, so the test checks which
        // names exist, not the order of writing.
        expected.sort();
        EXPECT_EQ(filesWritten(), expected);
        EXPECT_EQ(view.lines.last(), "^处理完成");
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ExportFilesTest, HalvesTakeFollowingNumbers) {
    // Splitting one page gives two files. The half marks 1前 and 2后 follow the page name directly,
    // and the numbers are 1 and 2, so the counter ends at 2.
    const auto doc = newDocument(1, {1});
    auto settings = settingsFor(TExportRange::CurPage);
    settings.pageArea = true;
    settings.pageHalf = true;
    settings.pageHalfIndex = 1;
    TRecordingView view;
    TExportEngine engine(host.com(), settings, view);
    engine.RunExport();
    const QString p = pageName(doc, 1);
    QStringList expected{"海报-" + p + "1前-1.jpg", "海报-" + p + "2后-2.jpg"};
    expected.sort();
    EXPECT_EQ(filesWritten(), expected);
    EXPECT_EQ(engine.ind, 2);
}

// A page moved off the origin: each half shows its own side of the page,
// read back from the pixels (left half red, right half blue).
TEST_F(ExportFilesTest, HalvesOfAMovedPageCoverItsTwoSides) {
    const auto doc = host.newDocument(u"移动.cdr");
    // The page is moved to x 100, y 50 and sized 200 by 100. The two 100-wide squares at x 100 and
    // 200 fill its two halves.
    host.edit(doc, u"move", [](host::model::Drawing& d) {
        d.pages[0].x = 100;
        d.pages[0].y = 50;
        d.pages[0].width = 200;
        d.pages[0].height = 100;
    });
    auto part = [&](double x, host::model::Color c) {
        host::model::Shape s = host::model::shape(com::ShapeRectangle, x, 50, 100, 100);
        s.fill = host::model::uniform(c);
        host.addShape(doc, s);
    };
    part(100, host::model::rgb(255, 0, 0));
    part(200, host::model::rgb(0, 0, 255));
    auto settings = settingsFor(TExportRange::CurPage);
    settings.fileType = 2; // PNG
    // A low resolution keeps the two images small.
    settings.resolution = QStringLiteral("10");
    settings.pageArea = true;
    settings.pageHalf = true;
    settings.pageHalfIndex = 0; // split vertically: left, then right
    TRecordingView view;
    TExportEngine engine(host.com(), settings, view);
    engine.RunExport();
    const QStringList files = filesWritten();
    ASSERT_EQ(files.size(), 2) << view.lines.join('\n').toStdString();
    for (const QString& name : files) {
        const QImage image(QDir(folder.path()).filePath(name));
        ASSERT_FALSE(image.isNull());
        // The centre pixel of each half's image lies inside one square, so it shows which side of
        // the page that file holds.
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        const bool left = name.contains(QStringLiteral("1前"));
        EXPECT_EQ(middle, left ? QColor(255, 0, 0) : QColor(0, 0, 255)) << name.toStdString();
    }
}

TEST_F(ExportFilesTest, ScaleZeroAndHugeImagesWriteNothing) {
    // Two pages have objects, so each per-page refusal is expected twice.
    newDocument(2, {1, 2});
    {
        auto settings = settingsFor(TExportRange::CurDocument);
        settings.scale = QStringLiteral("0");
        TRecordingView view;
        TExportEngine engine(host.com(), settings, view);
        engine.RunExport();
        // A scale of 0 passes the checks before the range but is refused on each page with this
        // line, and the run still completes.
        EXPECT_EQ(view.lines.count("缩放数值不能为0,退出"), 2);
        EXPECT_EQ(view.lines.last(), "^处理完成");
    }
    {
        auto settings = settingsFor(TExportRange::CurDocument);
        // The resolution saturates to the largest int, so each page's image is refused as too
        // large instead of being made.
        settings.resolution = QStringLiteral("99999999999");
        TRecordingView view;
        TExportEngine engine(host.com(), settings, view);
        engine.RunExport();
        int refused = 0;
        for (const QString& line : view.lines)
            refused += line.startsWith("^图片尺寸过大");
        EXPECT_EQ(refused, 2);
    }
    EXPECT_TRUE(filesWritten().isEmpty());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ExportFilesTest, NamesFromTheDrawingStayInTheFolder) {
    // The document name has ../ parts and the page name has a slash. Each slash becomes _, so the
    // single file lands in the export folder with the number 1.
    const auto doc = newDocument(1, {1}, u"../../逃逸");
    host.edit(doc, u"rename", [](host::model::Drawing& d) { d.pages[0].name = u"a/../b"; });
    auto settings = settingsFor(TExportRange::Document);
    settings.checkedDocumentNames = QStringList{"../../逃逸"};
    TRecordingView view;
    TExportEngine engine(host.com(), settings, view);
    engine.RunExport();
    EXPECT_EQ(filesWritten(), QStringList{".._.._逃逸-a_.._b-1.jpg"});
}

} // namespace
} // namespace mosvik::test
