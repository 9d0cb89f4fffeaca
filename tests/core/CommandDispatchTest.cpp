// Command requests (event 20) as the host sends them: which window opens,
// which direct command runs, and what a failure leaves behind.
#include "core/OrmelPlugin.h"
#include "export/ToJPG.h"
#include "framework/MainForm.h"
#include "framework/ToolkitApplication.h"
#include "host/Application.h"
#include "platform/DebugOutput.h"
#include "platform/ModulePath.h"
#include "platform/ScriptedDialogs.h"
#include "qr/Qrcode.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace mosvik {
namespace {

using namespace com;

// Each test gets a fresh plug-in loaded into a fresh host, with a started session, scripted
// dialogs and captured debug output. Members are built in declaration order and destroyed in
// reverse, so the host is destroyed before the plug-in and the settings folder outlives every
// override that reads it.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test before its body. That happens if the folder cannot be
        // made or if Load or StartSession fails; Load receives the host's object and comes before
        // StartSession.
        ASSERT_TRUE(settingsDir.isValid());
        ASSERT_EQ(plugin.Load(host.com()), S_OK);
        ASSERT_EQ(plugin.StartSession(), S_OK);
    }
    void TearDown() override {
        // Windows are destroyed after Unload, and the flush then deletes those scheduled with
        // deleteLater. No window from this test is then still a top-level widget when the next
        // test counts windows.
        plugin.Unload();
        Application().DestroyWindows();
        flush();
    }
    // Runs pending deferred deletions without an event loop. Tests call it after a refusal or a
    // direct command, so that widgets already scheduled for deletion are gone before windows are
    // counted.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Adds count rectangles, each 20 wide and 10 high, in a row at the same y with their x values
    // 30 apart. For count 2 they span 50 by 10, which is the page size the page-fit test expects.
    host::DocumentId documentWithShapes(int count) {
        const auto doc = host.newDocument(u"图1");
        for (int i = 0; i < count; ++i)
            host.addShape(doc, host::model::shape(ShapeRectangle, 10 + 30 * i, 20, 20, 10));
        return doc;
    }
    // Only visible main windows count, so a window that was created but refused, hidden or already
    // deleted is left out.
    static QList<TfMain*> mainWindows() {
        QList<TfMain*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TfMain*>(w); m && m->isVisible())
                found << m;
        return found;
    }

    QTemporaryDir settingsDir;
    // Declared after settingsDir because it reads that folder's path when it is built; it points
    // the plug-in's module path into the temporary folder.
    platform::ModulePathOverride module{settingsDir.filePath("mosvik1.cpg")};
    platform::ScriptedDialogs dialogs;
    // Holds a reference to dialogs, which is declared first and so outlives it; message boxes go
    // to the script instead of the screen.
    platform::DialogsOverride useDialogs{dialogs};
    platform::DebugCapture debug;
    OrmelPlugin plugin;
    host::Application host;
};

TEST_F(DispatchTest, MainWindowCommandsOpenANewWindowEachTime) {
    host.newDocument();
    for (const char16_t* id : {u"mosvik1_全部", u"mosvik1_字体识别", u"mosvik1_全部"})
        EXPECT_EQ(plugin.ExecuteCommand(id), S_OK);
    // A repeated id still opens another window, so three requests give three windows.
    EXPECT_EQ(mainWindows().size(), 3);
    // Other letter case, and ids outside the table, match nothing.
    for (const char16_t* id : {u"MOSVIK1_全部", u"mosvik1_全部 ", u"mosvik1_不存在", u""})
        EXPECT_EQ(plugin.ExecuteCommand(id), S_OK);
    // Unmatched ids still return S_OK, but they open nothing, so the count stays at three.
    EXPECT_EQ(mainWindows().size(), 3);
    EXPECT_TRUE(dialogs.shown().empty());
}

// The creation check answers each refusal with one message box, so the message count grows from 1
// to 2 across the two refused requests. Only a document with at least one shape lets the window
// show.
TEST_F(DispatchTest, AWindowThatRefusesInItsCreationCheckIsNeverShown) {
    const auto visibleExportWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TfToJPG*>(w) && w->isVisible();
        return n;
    };
    EXPECT_EQ(plugin.ExecuteCommand(u"mosvik1_导出图片"), S_OK);
    // A refused window may already be scheduled for deletion; flushing removes it before the
    // count.
    flush();
    EXPECT_EQ(visibleExportWindows(), 0);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "没有文档被打开！");

    host.newDocument(); // a document, but an empty page
    EXPECT_EQ(plugin.ExecuteCommand(u"mosvik1_导出图片"), S_OK);
    flush();
    EXPECT_EQ(visibleExportWindows(), 0);
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[1].text, "到少需要一个对象！");

    documentWithShapes(1);
    EXPECT_EQ(plugin.ExecuteCommand(u"mosvik1_导出图片"), S_OK);
    EXPECT_EQ(plugin.ExecuteCommand(u"mosvik1_导出图片"), S_OK);
    // As with the main window, each request makes a separate export window, so two requests show
    // two.
    EXPECT_EQ(visibleExportWindows(), 2);
}

TEST_F(DispatchTest, TheQrCommandOpensANewQrWindowEachTimeWithoutADocument) {
    const auto visibleQrWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TfQrcode*>(w) && w->isVisible();
        return n;
    };
    // No document is opened in this test, and the QR command still shows its window without a
    // message box.
    EXPECT_EQ(plugin.ExecuteCommand(u"mosvik1_二维码"), S_OK);
    EXPECT_EQ(plugin.ExecuteCommand(u"mosvik1_二维码"), S_OK);
    EXPECT_EQ(visibleQrWindows(), 2);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DispatchTest, OwnerWindowComesFromTheHostOnEveryRequest) {
    QWidget hostWindow;
    hostWindow.show();
    host.setMainWindowHandle(static_cast<int32_t>(hostWindow.winId()));
    // raisePluginCommand goes through the host's event path, so the owner handle is read from the
    // host as part of the request.
    host.raisePluginCommand(u"mosvik1_全部");
    EXPECT_EQ(Application().OwnerHandle(), static_cast<int32_t>(hostWindow.winId()));
    EXPECT_EQ(Application().OwnerWidget(), &hostWindow);

    host.setMainWindowHandle(0);
    host.raisePluginCommand(u"mosvik1_全部");
    // Setting the handle to 0 and raising again gives 0, which shows the previous handle is not
    // kept between requests.
    EXPECT_EQ(Application().OwnerHandle(), 0);
}

TEST_F(DispatchTest, PageFitThroughTheCommandIsOneUndoStepAndLeavesNoWindowBehind) {
    const auto doc = documentWithShapes(2);
    const auto before = host.drawing(doc);
    // Taken before the command, so that any reference the command leaves unreleased shows up as a
    // difference.
    const auto references = host.refCount();

    host.raisePluginCommand(u"mosvik1_页面适配");
    flush();
    // The whole fit is recorded as one undo step, named after the command, at the front of the
    // list.
    ASSERT_EQ(host.undoSteps(doc).front(), u"页面适配");
    const auto page = host.drawing(doc).pages[0];
    // The two shapes are 30 apart and 20 wide, so together they span 50 by 10; the page is fitted
    // to that extent.
    EXPECT_DOUBLE_EQ(page.width, 50);
    EXPECT_DOUBLE_EQ(page.height, 10);
    // The host's optimization flag must be off again once the command has returned.
    EXPECT_FALSE(host.optimization());
    EXPECT_EQ(host.refCount(), references);

    // Super undo reverts it without a step of its own; super redo restores.
    const auto steps = host.undoSteps(doc).size();
    host.raisePluginCommand(u"mosvik1_超级撤销");
    EXPECT_EQ(host.drawing(doc).pages, before.pages);
    // Super undo restores the original pages and removes the fit step from the list. Super redo
    // puts back both the step and the 50-wide page.
    EXPECT_EQ(host.undoSteps(doc).size(), steps - 1);
    host.raisePluginCommand(u"mosvik1_超级重做");
    EXPECT_DOUBLE_EQ(host.drawing(doc).pages[0].width, 50);
    EXPECT_EQ(host.undoSteps(doc).size(), steps);
    EXPECT_FALSE(host.optimization());
}

TEST_F(DispatchTest, FailingDirectCommandIsQuietAndLeavesTheHostClean) {
    const auto doc = documentWithShapes(3);
    const auto before = host.drawing(doc);
    const auto steps = host.undoSteps(doc).size();
    const auto references = host.refCount();
    // Each named operation fails once, at a different point of the page fit, including the close
    // of the command group. Every run must return E_UNEXPECTED and restore the host-side state it
    // changed.
    for (const char* operation : {"IVGShapeRange.Group", "IVGShape.Ungroup",
                                  "IVGPage.put_SizeHeight", "IVGDocument.EndCommandGroup"}) {
        SCOPED_TRACE(operation);
        host.faults().failOnce(operation);
        EXPECT_EQ(plugin.ExecuteCommand(u"mosvik1_页面适配"), E_UNEXPECTED);
        flush();
        // A depth of 0 means the run closed any command group it had opened, even after the
        // failure.
        EXPECT_EQ(host.openGroupDepth(doc), 0);
        EXPECT_FALSE(host.optimization());
        EXPECT_EQ(host.refCount(), references);
    }
    // Failures are reported only in debug output: no message box, and one debug line per failed
    // run, four in all.
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(debug.lines().size(), 4);
    // Whatever the failed runs changed went into undo steps of their own,
    // so undoing those gets the drawing back exactly.
    const auto added = static_cast<int32_t>(host.undoSteps(doc).size() - steps);
    // Undo is called only when the failed runs added steps. Undoing exactly that many gives back
    // the drawing as it was before them.
    if (added > 0)
        host.documentObject(doc)->Undo(added);
    EXPECT_EQ(host.drawing(doc).pages, before.pages);
}

TEST_F(DispatchTest, HostFailureBeforeTheDispatchEndsTheRequest) {
    host.newDocument();
    // The host's window handle is read before dispatch. Making that read fail ends the request
    // with E_UNEXPECTED before any window is created or any dialog shown.
    host.faults().failOnce("IVGAppWindow.get_Handle");
    EXPECT_EQ(plugin.ExecuteCommand(u"mosvik1_全部"), E_UNEXPECTED);
    EXPECT_TRUE(mainWindows().isEmpty());
    EXPECT_TRUE(dialogs.shown().empty());
}

} // namespace
} // namespace mosvik
