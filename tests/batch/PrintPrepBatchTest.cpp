// Print preparation and the image-editor hand-off from end to end: batch
// scripts drive the conversion and one-key PS windows of the real plug-in,
// loaded from a copy of the library so that its settings file is the
// test's own, on the example print job; the files the host saves are read
// back.
#include "app/BatchRunner.h"
#include "app/HostSession.h"
#include "app/PluginLoader.h"
#include "host/files/NativeFormat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace mosvik::app {
namespace {

using namespace host::model;

// Built at compile time from MOSVIK_EXAMPLES_DIR. SetUp copies it into each test's temporary
// directory as job.mvd, so scripts open and save only that copy.
const QString JobPath = QStringLiteral(MOSVIK_EXAMPLES_DIR "/print-job.mvd");

// Depth-first and pre-order: each shape is passed to f before its group members, and those before
// its PowerClip contents, so shapes nested at any depth are reached.
void visit(const std::vector<Shape>& list, const std::function<void(const Shape&)>& f) {
    for (const Shape& s : list) {
        f(s);
        visit(s.children, f);
        visit(s.powerClip, f);
    }
}
// Covers every page and every layer, so the counts below measure the whole drawing and not only
// the current page.
void visit(const Drawing& d, const std::function<void(const Shape&)>& f) {
    for (const Page& p : d.pages)
        for (const Layer& l : p.layers)
            visit(l.shapes, f);
}
// The bool from which adds as 0 or 1. For the example job, three text shapes anywhere in the tree
// give 3.
int count(const Drawing& d, const std::function<bool(const Shape&)>& which) {
    int n = 0;
    visit(d, [&](const Shape& s) { n += which(s); });
    return n;
}
bool isText(const Shape& s) {
    return s.type == com::ShapeText;
}
// A shape counts once however many of its colours are RGB. Fountain stops matter only when the
// fill type is fountain, while the outline counts whatever the fill is; a CMYK uniform fill with
// an RGB outline gives true.
bool hasRgb(const Shape& s) {
    bool rgb = (s.fill.type == com::FillUniform && s.fill.color.model == com::ColorModelRGB) ||
               s.outline.color.model == com::ColorModelRGB;
    for (const ColorStop& stop : s.fill.fountain.stops)
        rgb = rgb || (s.fill.type == com::FillFountain && stop.color.model == com::ColorModelRGB);
    return rgb;
}
// Either axis is enough, so a 600×300 bitmap counts. The limit of 300.5 rather than 300 keeps a
// bitmap at exactly 300 dpi, such as one already rendered at 300, out of the count.
bool above300(const Shape& s) {
    return s.type == com::ShapeBitmap &&
           (s.bitmap.resolutionX > 300.5 || s.bitmap.resolutionY > 300.5);
}
// When names repeat, the last match in visit order wins, and nullptr comes back when none matches.
// The pointer points into d and is valid only while d lives.
const Shape* named(const Drawing& d, const std::u16string& name) {
    const Shape* found = nullptr;
    visit(d, [&](const Shape& s) {
        if (s.name == name)
            found = &s;
    });
    return found;
}

// The copy sits alone in libDir, so the settings file that writeSettings puts beside it belongs to
// this copy only.
QString copyOfLibrary(const QTemporaryDir& dir) {
    const QString copy = dir.filePath("mosvik1.cpg");
    QFile::copy(QStringLiteral(MOSVIK_TEST_PLUGIN), copy);
    return copy;
}

class PrintPrepBatchTest : public ::testing::Test {
protected:
    // HOME and TMPDIR are redirected before any script runs, so the one-key save lands under
    // dir/home/Desktop and the host's temporary files stay in dir. The old values are kept for
    // TearDown.
    void SetUp() override {
        home_ = qgetenv("HOME");
        tmp_ = qgetenv("TMPDIR");
        qputenv("HOME", dir.filePath("home").toUtf8());
        qputenv("TMPDIR", dir.path().toUtf8());
        QFile::copy(JobPath, path("job.mvd"));
    }
    // Top-level windows are closed by object name and their deferred deletes flushed before the
    // environment is restored. qgetenv gives an empty array for an unset variable, so a TMPDIR
    // that was unset ends unset again rather than set to empty.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith('f'))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("HOME", home_);
        if (tmp_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp_);
    }
    // Each %1 in a script becomes the temporary directory's path. The result is the runner's exit
    // code, which the tests compare with 0 or 1, and error text collects in errText through
    // errors.
    int run(const QString& script) { return runner.run(script.arg(dir.path()), errors); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Reads a file the host saved under dir back into a Drawing for comparison.
    Drawing saved(const QString& name) { return host::files::loadNative(path(name)); }
    // ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on
    // after a failed open. Truncate drops any earlier settings.
    void writeSettings(const QString& text) {
        QFile f(libDir.filePath("mosvik1.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Members are built in declaration order: libDir must exist before session copies the library
    // into it, the strings before their streams, and session and out before runner, which takes
    // both.
    QTemporaryDir dir;
    QTemporaryDir libDir;
    HostSession session{copyOfLibrary(libDir)};
    QString outText, errText;
    QTextStream out{&outText}, errors{&errText};
    BatchRunner runner{session, out};
    QByteArray home_, tmp_;
};

TEST_F(PrintPrepBatchTest, EachConversionDoesItsWorkOnEveryPageAndUndoesExactly) {
    // rb2 is set before the first click so that each conversion reaches every page, which the
    // whole-drawing counts below rely on. Each 超级撤销 before the next click makes every conversion
    // start from the drawing saved as original.mvd.
    ASSERT_EQ(run("open \"%1/job.mvd\"\n"
                  "save \"%1/original.mvd\"\n"
                  "command mosvik1_转换\n"
                  "window TfConvertTo\n"
                  "set rb2 1\n"
                  "click btn1\n"
                  "wait\n"
                  "save \"%1/curves.mvd\"\n"
                  "command mosvik1_超级撤销\n"
                  "save \"%1/curves-undone.mvd\"\n"
                  "click btn_ToCMYK\n"
                  "save \"%1/cmyk.mvd\"\n"
                  "command mosvik1_超级撤销\n"
                  "save \"%1/cmyk-undone.mvd\"\n"
                  "click btn_CompressPic\n"
                  "save \"%1/compressed.mvd\"\n"
                  "command mosvik1_超级撤销\n"
                  "save \"%1/compressed-undone.mvd\"\n"),
              0)
        << errText.toStdString();
    const Drawing original = saved("original.mvd");
    // These preconditions on the example job make the zero counts below mean the conversions did
    // their work, not that there was nothing to convert.
    ASSERT_EQ(count(original, isText), 3);
    ASSERT_GT(count(original, hasRgb), 5);
    ASSERT_EQ(count(original, above300), 2);

    const Drawing curves = saved("curves.mvd");
    EXPECT_EQ(count(curves, isText), 0);
    EXPECT_EQ(named(curves, u"标签文字")->type, com::ShapeCurve);
    const Drawing cmyk = saved("cmyk.mvd");
    EXPECT_EQ(count(cmyk, hasRgb), 0);
    EXPECT_EQ(named(cmyk, u"照片 300×300")->bitmap.imageMode, ImageCMYK);
    const Drawing compressed = saved("compressed.mvd");
    EXPECT_EQ(count(compressed, above300), 0);
    // At 300 dpi the photograph is under the 300.5 limit, so compression leaves its bitmap equal
    // to the one in original.mvd.
    EXPECT_EQ(named(compressed, u"照片 300×300")->bitmap, named(original, u"照片 300×300")->bitmap);
    // Only the pages are compared, so each single undo has to restore every page.
    for (const char* undone : {"curves-undone.mvd", "cmyk-undone.mvd", "compressed-undone.mvd"})
        EXPECT_EQ(saved(undone).pages, original.pages) << undone;
    // Message boxes reach the script output as the caption in brackets followed by the text.
    EXPECT_TRUE(outText.contains("[提示] 所有文字已转曲！"));
    EXPECT_TRUE(outText.contains("[提示] 所有填充轮廓已转换为CMYK！"));
    EXPECT_TRUE(outText.contains("[提示] 所有图片已压缩！"));
}

TEST_F(PrintPrepBatchTest, OneKeySaveWritesTheConvertedJobToTheDesktop) {
    // The answer is queued before the click, so the file-name prompt opened by the one-key button
    // takes 春季海报.
    ASSERT_EQ(run("open \"%1/job.mvd\"\n"
                  "command mosvik1_转换\n"
                  "window TfConvertTo\n"
                  "answer 春季海报\n"
                  "click btn_OneKey\n"),
              0)
        << errText.toStdString();
    // Under the HOME set in SetUp. 春季海报 has no .cdr ending, so .cdr is appended.
    const QString desktop = path("home/Desktop/春季海报.cdr");
    ASSERT_TRUE(QFile::exists(desktop)) << outText.toStdString();
    int version = 0;
    // loadNative also reports the file's version through its pointer argument.
    const Drawing file = host::files::loadNative(desktop, &version);
    EXPECT_EQ(version, 14);
    EXPECT_EQ(count(file, isText), 0);
    EXPECT_EQ(count(file, hasRgb), 0);
    EXPECT_TRUE(outText.contains("[提示] 文件已存至桌面！"));
}

TEST_F(PrintPrepBatchTest, HandOffToAnEditorAndBack) {
    // The PS路径 key of the [一键PS] section names the editor program given by
    // MOSVIK_TEST_EDITOR_INVERT. It is written before the script runs.
    writeSettings(QStringLiteral("[一键PS]\nPS路径=" MOSVIK_TEST_EDITOR_INVERT "\n"));
    ASSERT_EQ(run("open \"%1/job.mvd\"\n"
                  "save \"%1/before.mvd\"\n"
                  "select \"照片 300×300\"\n"
                  "command mosvik1_一键PS\n"
                  "window TfOnekeyPS\n"
                  "answer ok after 3\n"
                  "click btn1\n"
                  "save \"%1/edited.mvd\"\n"),
              0)
        << errText.toStdString();
    const Drawing before = saved("before.mvd");
    const Drawing edited = saved("edited.mvd");
    const Shape* old = named(before, u"照片 300×300");
    ASSERT_TRUE(old);
    // The edited bitmap replaces the named shape, which no longer exists anywhere in the drawing.
    EXPECT_FALSE(named(edited, u"照片 300×300")) << "the old bitmap is gone";
    const auto& shapes = edited.pages[0].layers[0].shapes;
    const Shape* fresh = nullptr;
    // Only the top level of the first layer of the first page is searched, and the last unnamed
    // bitmap there is taken as the one brought back.
    for (const Shape& s : shapes)
        if (s.type == com::ShapeBitmap && s.name.empty())
            fresh = &s;
    ASSERT_TRUE(fresh) << outText.toStdString();
    // The returned bitmap keeps the old placement, with the same matrix and x and width equal
    // within 1e-9, while its pixels differ.
    EXPECT_EQ(fresh->matrix, old->matrix);
    EXPECT_NEAR(fresh->x, old->x, 1e-9);
    EXPECT_NEAR(fresh->width, old->width, 1e-9);
    EXPECT_NE(fresh->bitmap.pixels, old->bitmap.pixels);
    EXPECT_TRUE(outText.contains("[提示] 编辑完成单击确认，放弃编辑单击取消"));
}

} // namespace
} // namespace mosvik::app
