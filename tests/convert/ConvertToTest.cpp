// The conversion window against the stand-in host, on the example print
// job: each button on the current page and on all pages, PowerClip contents
// at any depth, one undo step each, the one-key save to the desktop, and a
// failure injected at every host call of every operation.
#include "convert/ConvertTo.h"

#include "framework/Utils.h"
#include "host/Application.h"
#include "host/files/NativeFormat.h"
#include "platform/DebugOutput.h"
#include "platform/ModulePath.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ShellFolders.h"

#include "core/host/HostOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

// Found by argument-dependent lookup, this lets gtest and gmock print QString values, such as the
// elements ElementsAre checks, in quotes in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace mosvik::test {
namespace {

using namespace host::model;
using ::testing::ElementsAre;

// Every shape of a list, with group members and PowerClip contents.
void visit(const std::vector<Shape>& list, const std::function<void(const Shape&)>& f) {
    // Pre-order: each shape comes before its group members, and those come before its PowerClip
    // contents.
    for (const Shape& s : list) {
        f(s);
        visit(s.children, f);
        visit(s.powerClip, f);
    }
}
// Only the layers of this one page.
void visit(const Page& p, const std::function<void(const Shape&)>& f) {
    for (const Layer& l : p.layers)
        visit(l.shapes, f);
}
// The last match in visit order wins, and nullptr means no match. page(n) returns a copy, so the
// pointer is used within the same full expression or the Page is kept in a local, as in the dpi
// cases below.
const Shape* byName(const Page& p, const std::u16string& name) {
    const Shape* found = nullptr;
    visit(p, [&](const Shape& s) {
        if (s.name == name)
            found = &s;
    });
    return found;
}
int countOfType(const Page& p, int32_t type) {
    int n = 0;
    visit(p, [&](const Shape& s) { n += s.type == type; });
    return n;
}
// The colours of a page that are still RGB (fills, stops, outlines).
int rgbColours(const Page& p) {
    // Counts colours, not shapes: a shape with an RGB uniform fill and an RGB outline adds 2, and
    // each RGB stop adds 1 only when the fill is a fountain.
    int n = 0;
    visit(p, [&](const Shape& s) {
        n += s.fill.type == com::FillUniform && s.fill.color.model == com::ColorModelRGB;
        if (s.fill.type == com::FillFountain)
            for (const ColorStop& stop : s.fill.fountain.stops)
                n += stop.color.model == com::ColorModelRGB;
        n += s.outline.color.model == com::ColorModelRGB;
    });
    return n;
}

class ConvertToTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The desktop of this test is its own.
        home_ = qgetenv("HOME");
        // XDG_CONFIG_HOME moves along with HOME, so the desktop path checked in the one-key test
        // lies under homeDir. The document is opened only after the switch.
        config_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", homeDir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", homeDir.filePath(".config").toUtf8());
        doc = openJob();
    }
    // A running worker is waited for before the window closes. window is a QPointer, so it is null
    // if the window was already deleted. An unset XDG_CONFIG_HOME ends unset again.
    void TearDown() override {
        if (window) {
            waitForRun();
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("HOME", home_);
        if (config_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config_);
    }
    // Each call loads a fresh copy of the example file and opens it as 印刷作业.mvd, the name the
    // one-key prompt offers as its default.
    host::DocumentId openJob() {
        return host.openDocument(u"印刷作业.mvd", host::files::loadNative(QStringLiteral(
                                                      MOSVIK_EXAMPLES_DIR "/print-job.mvd")));
    }
    // Stored in a QPointer so TearDown and waitForRun see it turn null if the window is deleted.
    TfConvertTo* open() {
        window = TTBaseForm::create<TfConvertTo>(nullptr, host.com());
        return window.data();
    }
    // Events are processed in slices of up to 20 ms while Running() holds, and the last pass
    // delivers events posted as the run ended.
    void waitForRun() {
        while (window && window->Running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
    // n counts from 1. at() throws for a page that does not exist, and the Page returned is a copy
    // taken at the time of the call.
    Page page(int n) const { return host.drawing(doc).pages.at(size_t(n - 1)); }
    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& box : dialogs.messages())
            texts << box.text;
        return texts;
    }
    // Reads the name of the host's active layer through its COM interface, with the call checked
    // by com::check.
    std::string activeLayerName() {
        auto layer = host_ops::activeLayer(host.com());
        com::Bstr name;
        com::check(layer, layer->get_Name(name.put()));
        return com::toUtf8(name.text());
    }
    // Undoes one step through the document's COM object.
    void undo() {
        auto d = host.documentObject(doc);
        com::check(d, d->Undo(1));
    }

    // settingsDir comes before module, which points the plug-in's module path into it. dialogs
    // comes before useDialogs, which routes the window's dialogs to it for the fixture's lifetime.
    QTemporaryDir settingsDir;
    QTemporaryDir homeDir;
    platform::ModulePathOverride module{settingsDir.filePath("mosvik1.cpg")};
    host::Application host;
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride useDialogs{dialogs};
    platform::DebugCapture debug;
    host::DocumentId doc = 0;
    QPointer<TfConvertTo> window;
    QByteArray home_, config_;
};

TEST_F(ConvertToTest, OpensWithItsTabsAndDefaultsAndNeedsADocumentToWork) {
    ASSERT_TRUE(open());
    EXPECT_EQ(window->windowTitle(), "转换");
    EXPECT_EQ(window->pgc1->count(), 3);
    EXPECT_EQ(window->pgc1->tabText(0), "转曲");
    EXPECT_EQ(window->pgc1->tabText(1), "颜色模式");
    EXPECT_EQ(window->pgc1->tabText(2), "图片");
    EXPECT_EQ(window->pgc1->currentIndex(), 0);
    EXPECT_TRUE(window->chk_CFillOutLine->isChecked());
    EXPECT_TRUE(window->chk_CBMP->isChecked());
    EXPECT_TRUE(window->rb1->isChecked());
    EXPECT_EQ(window->btn_OneKey->text(), "一键存桌面");

    // After the document is closed and events are processed, each of the four buttons shows only
    // the no-document box. dialogs is cleared each time, so each button's boxes are checked alone.
    host.closeDocument(doc);
    QCoreApplication::processEvents();
    for (QPushButton* b :
         {window->btn1, window->btn_ToCMYK, window->btn_CompressPic, window->btn_OneKey}) {
        dialogs.clear();
        b->click();
        EXPECT_THAT(messageTexts(), ElementsAre("没有文档被打开！"))
            << b->objectName().toStdString();
    }
}

TEST_F(ConvertToTest, TextToCurvesReachesIntoGroupsInsidePowerClipsOnTheWorker) {
    ASSERT_TRUE(open());
    const Page before = page(1);
    window->btn1->click();
    // The click returns while the conversion still runs, and btn1 stays disabled until it ends.
    EXPECT_TRUE(window->Running());
    EXPECT_FALSE(window->btn1->isEnabled());
    waitForRun();
    EXPECT_TRUE(window->btn1->isEnabled());
    EXPECT_EQ(countOfType(page(1), com::ShapeText), 0);
    EXPECT_EQ(byName(page(1), u"标签文字")->type, com::ShapeCurve);
    // rb1 is the default, so only the current page is converted.
    EXPECT_EQ(countOfType(page(2), com::ShapeText), 1) << "only the current page";
    EXPECT_THAT(messageTexts(), ElementsAre("所有文字已转曲！"));
    EXPECT_EQ(dialogs.messages()[0].caption, "提示");
    // The run leaves one named undo step and leaves the host's optimization switched off.
    EXPECT_EQ(host.undoSteps(doc).front(), u"批量转曲");
    EXPECT_FALSE(host.optimization());
    undo();
    EXPECT_EQ(page(1), before);
}

TEST_F(ConvertToTest, ColoursOfFillsStopsAndOutlinesAtAnyDepthAndBitmapsBecomeCmyk) {
    ASSERT_TRUE(open());
    // rb2 makes the conversion reach both pages.
    window->rb2->setChecked(true);
    const auto before = host.drawing(doc).pages;
    window->btn_ToCMYK->click();
    for (int p : {1, 2})
        EXPECT_EQ(rgbColours(page(p)), 0) << "page " << p;
    // The CMYK stop of the fountain is left as it was.
    EXPECT_EQ(byName(page(1), u"徽章")->fill.fountain.stops[1].color, cmyk(0, 0, 100, 0));
    EXPECT_EQ(byName(page(1), u"照片 600×300")->bitmap.imageMode, ImageCMYK);
    EXPECT_EQ(byName(page(2), u"照片 200×400")->bitmap.imageMode, ImageCMYK);
    EXPECT_THAT(messageTexts(), ElementsAre("所有填充轮廓已转换为CMYK！"));
    EXPECT_EQ(host.undoSteps(doc).front(), u"转换填充轮廓为CMYK");
    undo();
    // One undo restores both pages.
    EXPECT_EQ(host.drawing(doc).pages, before);
}

TEST_F(ConvertToTest, UncheckedFillOutlineDoesNothingAndUncheckedBitmapLeavesBitmaps) {
    ASSERT_TRUE(open());
    window->chk_CFillOutLine->setChecked(false);
    const Page before = page(1);
    // With the fill and outline box unchecked, the button changes nothing and shows no box, even
    // though chk_CBMP is still checked.
    window->btn_ToCMYK->click();
    EXPECT_EQ(page(1), before);
    EXPECT_TRUE(messageTexts().isEmpty());

    window->chk_CFillOutLine->setChecked(true);
    window->chk_CBMP->setChecked(false);
    // With only chk_CBMP unchecked, colours convert but the bitmap stays RGB.
    window->btn_ToCMYK->click();
    EXPECT_EQ(rgbColours(page(1)), 0);
    EXPECT_EQ(byName(page(1), u"照片 300×300")->bitmap.imageMode, ImageRGB);
}

TEST_F(ConvertToTest, BitmapsAbove300DpiAreRenderedAgainAt300) {
    ASSERT_TRUE(open());
    window->rb2->setChecked(true);
    const auto before = host.drawing(doc).pages;
    window->btn_CompressPic->click();
    struct Case {
        int page;
        std::u16string name;
        double dpiX, dpiY;
    };
    // A bitmap above 300 dpi on either axis is rendered at 300 on both, so 600×300 and 200×400
    // both come out 300×300. The 300×300 photograph is listed to show that it stays at 300.
    for (const Case& c : {Case{1, u"照片 600×300", 300, 300}, Case{1, u"照片 300×300", 300, 300},
                          Case{2, u"照片 200×400", 300, 300}}) {
        const Page where = page(c.page);
        const Shape* s = byName(where, c.name);
        ASSERT_TRUE(s) << QString::fromStdU16String(c.name).toStdString();
        EXPECT_EQ(s->bitmap.resolutionX, c.dpiX);
        EXPECT_EQ(s->bitmap.resolutionY, c.dpiY);
    }
    // The 300 dpi photograph is the same shape as before.
    EXPECT_EQ(*byName(page(1), u"照片 300×300"), *byName(before[0], u"照片 300×300"));
    // A new id shows the 600 dpi photograph was replaced by a new shape rather than changed in
    // place.
    EXPECT_NE(byName(page(1), u"照片 600×300")->id, byName(before[0], u"照片 600×300")->id);
    EXPECT_THAT(messageTexts(), ElementsAre("所有图片已压缩！"));
    EXPECT_EQ(activeLayerName(), "图层 1") << "content editing was left";
    undo();
    EXPECT_EQ(host.drawing(doc).pages, before);
}

TEST_F(ConvertToTest, DesktopNamesFollowTheCdrRule) {
    struct Case {
        QString answer, file;
    };
    // The .cdr ending is matched in any case and only as the whole extension, so a.cdrx still gets
    // .cdr. Slashes and backslashes become underscores, so ../出去 gives .._出去.cdr.
    for (const Case& c :
         {Case{"名片", "名片.cdr"}, Case{"名片.CDR", "名片.CDR"}, Case{"名片.cdr", "名片.cdr"},
          Case{"a.cdrx", "a.cdrx.cdr"}, Case{"../出去", ".._出去.cdr"}, Case{"a\\b", "a_b.cdr"}})
        EXPECT_EQ(TfConvertTo::DesktopFileName(c.answer), c.file) << c.answer.toStdString();
}

TEST_F(ConvertToTest, OneKeySaveConvertsEveryPageAndSavesVersion14OnTheDesktop) {
    ASSERT_TRUE(open());
    window->chk_CFillOutLine->setChecked(false); // converted anyway
    dialogs.answerInput(QStringLiteral("春季海报"));
    window->btn_OneKey->click();
    // The one-key save checks rb2 itself, so every page is converted.
    EXPECT_TRUE(window->rb2->isChecked());
    // The boxes come in the order text, colours, save.
    EXPECT_THAT(messageTexts(),
                ElementsAre("所有文字已转曲！", "所有填充轮廓已转换为CMYK！", "文件已存至桌面！"));
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown()[0].caption, "请输入");
    EXPECT_EQ(dialogs.shown()[0].text, "请输入文件名：");
    // The prompt offers the document's current name.
    EXPECT_EQ(dialogs.shown()[0].defaultText, "印刷作业.mvd");

    const QString desktop = GetSpecialFolderPath(0);
    EXPECT_TRUE(desktop.startsWith(homeDir.path())) << desktop.toStdString();
    const QString saved = QDir(desktop).filePath("春季海报.cdr");
    ASSERT_TRUE(QFile::exists(saved));
    const Drawing file = host::files::loadNative(saved);
    for (const Page& p : file.pages) {
        EXPECT_EQ(countOfType(p, com::ShapeText), 0);
        EXPECT_EQ(rgbColours(p), 0);
    }
    // After saving, the document carries the desktop file's name.
    EXPECT_EQ(host.documentName(doc), u"春季海报.cdr");
}

TEST_F(ConvertToTest, CancellingTheNameKeepsThePreset) {
    ASSERT_TRUE(open());
    // nullopt cancels the prompt. The default name 印刷作业.mvd has no .cdr ending, so the file
    // becomes 印刷作业.mvd.cdr.
    dialogs.answerInput(std::nullopt);
    window->btn_OneKey->click();
    EXPECT_TRUE(QFile::exists(QDir(GetSpecialFolderPath(0)).filePath("印刷作业.mvd.cdr")));
}

TEST_F(ConvertToTest, DrawingsWithNothingToConvertStillSayTheirBox) {
    // The blank document becomes the active one, and its undo list is the one checked below.
    host.newDocument(u"空白");
    ASSERT_TRUE(open());
    window->btn_ToCMYK->click();
    window->btn_CompressPic->click();
    window->btn1->click();
    waitForRun();
    // btn1 runs on the worker and shows its box only when the run ends, so its box comes last. No
    // operation leaves an undo step on an empty drawing.
    EXPECT_THAT(messageTexts(),
                ElementsAre("所有填充轮廓已转换为CMYK！", "所有图片已压缩！", "所有文字已转曲！"));
    EXPECT_TRUE(host.undoSteps(host.activeDocument()).empty());
}

// Each operation with the n-th host call failing, for every n: the run
// ends, nothing is left open, every reference comes back, the window works
// on, and at most one undo step leads back to the drawing as it was.
TEST_F(ConvertToTest, AFailureAtAnyHostCallLeavesNothingBehind) {
    struct Operation {
        const char* name;
        std::function<void(TfConvertTo&)> run;
    };
    const std::vector<Operation> operations = {
        {"文字转曲",
         [](TfConvertTo& w) {
             w.btn1->click();
         }},
        {"转换为CMYK",
         [](TfConvertTo& w) {
             w.btn_ToCMYK->click();
         }},
        {"压缩图片",
         [](TfConvertTo& w) {
             w.btn_CompressPic->click();
         }},
        {"一键存桌面",
         [](TfConvertTo& w) {
             w.btn_OneKey->click();
         }},
    };
    for (const Operation& op : operations) {
        // n rises until an operation makes fewer than n host calls. Each round starts from a
        // freshly opened job and a new window.
        for (int n = 1;; ++n) {
            host.closeDocument(doc);
            QCoreApplication::processEvents();
            doc = openJob();
            ASSERT_TRUE(open());
            window->rb2->setChecked(true);
            // The drawing, outstanding references, call count and injected failures are all
            // recorded before the failure is armed.
            const auto before = host.drawing(doc);
            const long references = host.outstandingReferences();
            const auto calls = host.faults().calls();
            const size_t injectedBefore = host.faults().injected().size();
            // Arms a failure for the n-th host call.
            host.faults().failNthCall(n);
            dialogs.clear();
            op.run(*window);
            waitForRun();
            // A failure was injected only if the operation reached call n.
            const bool failed = host.faults().injected().size() > injectedBefore;
            // Cleared before the checks, so the host calls made by activeLayerName and undo are
            // not failed.
            host.faults().clear();
            const std::string where =
                std::string(op.name) + " failing at call " + std::to_string(n);
            if (qEnvironmentVariableIsSet("MOSVIK_TRACE_SWEEP"))
                std::fprintf(stderr, "%s\n", where.c_str());
            EXPECT_EQ(host.openGroupDepth(doc), 0) << where;
            EXPECT_FALSE(host.optimization()) << where;
            EXPECT_EQ(host.outstandingReferences(), references) << where;
            EXPECT_TRUE(window->btn1->isEnabled()) << where;
            EXPECT_EQ(activeLayerName(), "图层 1") << where << ": content editing left open";
            // The one-key save is two runs, so two steps; the others one.
            const auto steps = host.undoSteps(doc);
            EXPECT_LE(steps.size(), std::string(op.name) == "一键存桌面" ? 2u : 1u) << where;
            // Undoes as many steps as the run left, from zero to two.
            for (size_t i = 0; i < steps.size(); ++i)
                undo();
            EXPECT_EQ(host.drawing(doc).pages, before.pages) << where;
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // With no failure injected, the operation finished in fewer than n calls, so every
            // call position from 1 upward has been failed once. The rising call count shows the
            // operation reached the host at all.
            if (!failed) {
                EXPECT_GT(host.faults().calls(), calls);
                break; // n went past the operation's last call
            }
        }
    }
}

} // namespace
} // namespace mosvik::test
