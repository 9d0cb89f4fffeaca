/*
 * Drives a parsed batch script line by line against the host session and the application's
 * widgets. run parses the whole script first, then installs a ModalWatcher and calls runLines,
 * which executes each line and processes events after it. When a line opens a modal window, that
 * window's own event loop runs, and the watcher calls runInsideModal. It points the WidgetDriver
 * at the window and carries on with the same counter next_ inside that loop until the window
 * closes. next_, quit_ and failure_ are shared by all nesting levels, so the outer loop resumes
 * exactly where an inner one stopped.
 */
#include "BatchRunner.h"

#include "app/DocumentFiles.h"
#include "app/HostDump.h"

#include "core/host/HostError.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

#include <functional>

namespace mosvik::app {

using namespace com;

namespace {

// A window sets this dynamic property while a tool run is going.
constexpr const char* BusyProperty = "mosvikBusy";

// Writes through QSaveFile, so the target is replaced only on commit. A failed open, write or
// commit leaves any earlier file as it was and throws DriverError with the path and Qt's error
// text.
void writeJson(const QString& path, const QJsonObject& object) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        throw DriverError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// Delivers posted events, processes pending events once, then runs deferred deletions. Objects
// removed with deleteLater by the last line are therefore gone before the next line looks for
// windows.
void processEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reports every modal window of the application once it is shown, from the
// next turn of the event loop: the window's own loop, which has started by
// then. A report still pending when the watcher goes is dropped.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(std::function<void(QWidget*)> shown) : shown_(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isModal()) {
                // The guarded pointer turns null if the window is destroyed before the queued call
                // runs, and the report is then skipped.
                const QPointer<QWidget> window(w);
                QMetaObject::invokeMethod(
                    this,
                    [this, window] {
                        if (window)
                            shown_(window.data());
                    },
                    Qt::QueuedConnection);
            }
        }
        // Never consumes the event; the watcher only observes, so the window is shown as usual.
        return false;
    }

private:
    std::function<void(QWidget*)> shown_;
};

// Looks at top-level windows and at windows owned by them as children, returning true for the
// first one carrying the busy property.
bool anyRunGoing() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->property(BusyProperty).toBool())
            return true;
        for (QWidget* w : top->findChildren<QWidget*>())
            if (w->isWindow() && w->property(BusyProperty).toBool())
                return true;
    }
    return false;
}

} // namespace

BatchRunner::BatchRunner(HostSession& session, QTextStream& out)
    : session_(session), out_(out), dialogs_(out), useDialogs_(dialogs_) {}

// The whole script is parsed before any line runs, so a bad line anywhere stops the run with
// nothing executed, reporting on err with exit code 1.
int BatchRunner::run(const QString& script, QTextStream& err) {
    try {
        lines_ = parseBatchScript(script);
    } catch (const BatchError& e) {
        err << e.what() << Qt::endl;
        return 1;
    }
    // Resetting the run state lets one runner run several scripts in turn.
    next_ = 0;
    quit_ = false;
    failure_.reset();
    // The watcher lives only for this call and is removed before run returns, so a modal window
    // shown afterwards never re-enters the script.
    ModalWatcher watcher([this](QWidget* modal) { runInsideModal(modal); });
    QCoreApplication::instance()->installEventFilter(&watcher);
    runLines(nullptr);
    QCoreApplication::instance()->removeEventFilter(&watcher);
    lines_.clear();
    // A failure set at any nesting level ends up here, after runInsideModal has closed every modal
    // window still open.
    if (failure_) {
        err << *failure_ << Qt::endl;
        return 1;
    }
    return 0;
}

void BatchRunner::runLines(QWidget* modal) {
    const QPointer<QWidget> window(modal);
    // next_ is shared with nested calls: a line that opens a modal window returns only after
    // runInsideModal has consumed later lines, and this loop resumes after them.
    while (next_ < lines_.size() && !quit_ && !failure_) {
        // Inside a modal window the loop stops as soon as the window is closed or deleted, leaving
        // next_ at the first unrun line for the enclosing loop.
        if (modal && (!window || !window->isVisible()))
            return;
        // next_ advances before execute, so the line that opens a modal window is not run again by
        // the nested loop.
        const BatchLine& line = lines_[next_++];
        // Nothing may escape: inside a modal window this runs from the
        // window's event loop.
        try {
            // A false result means "quit"; quit_ is checked by every loop level, so the whole
            // script stops, not just the innermost window.
            if (!execute(line))
                quit_ = true;
            else
                processEvents();
        } catch (const BatchError& e) {
            failure_ = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            // Any other standard exception is passed through BatchError to get its "line N:
            // message" text, which a BatchError's what() already has.
            failure_ =
                QString::fromUtf8(BatchError(line.number, QString::fromUtf8(e.what())).what());
        }
    }
}

void BatchRunner::runInsideModal(QWidget* modal) {
    const QPointer<QWidget> window(modal);
    // A window hidden again before the queued report arrived is left alone.
    if (!window->isVisible())
        return;
    // The outer target is restored after the window closes, so later lines act on the window they
    // used before; the guarded pointer is null if that window went meanwhile.
    const QPointer<QWidget> previous(driver_.target());
    driver_.setTarget(modal);
    runLines(modal);
    // The script ended, failed or quit with the window still open; nobody
    // else will close it, and the line that opened it must come back.
    if (window && window->isVisible()) {
        // Rejecting a QDialog ends its exec loop, which lets the line that opened it return.
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else
            window->close();
    }
    driver_.setTarget(previous.data());
}

// Reads args[first] and args[first + 1] as integers; the parser's arity table makes sure both
// exist. For "drag 10 20 30 40" it reads (10,20) from index 0 and (30,40) from index 2.
QPoint BatchRunner::pointArgument(const BatchLine& line, int first) const {
    bool okX = false;
    bool okY = false;
    const int x = line.args[first].toInt(&okX);
    const int y = line.args[first + 1].toInt(&okY);
    if (!okX || !okY)
        throw BatchError(
            line.number,
            QStringLiteral("\"%1\" takes whole-number coordinates X Y").arg(line.command));
    return {x, y};
}

// Starts the session on the first line that needs the host. A failed start is only printed, and
// the line then runs against the session as it is.
void BatchRunner::ensureStarted() {
    if (session_.started())
        return;
    if (!session_.start())
        out_ << "[插件] " << session_.pluginError() << Qt::endl;
}

host::DocumentId BatchRunner::activeDocument() const {
    const auto doc = session_.host().activeDocument();
    if (!doc)
        throw DriverError(QStringLiteral("no document is open"));
    return doc;
}

void BatchRunner::waitForRuns(double seconds) {
    QElapsedTimer timer;
    timer.start();
    processEvents();
    while (anyRunGoing()) {
        if (timer.elapsed() > seconds * 1000)
            throw DriverError(QStringLiteral("a run is still going after %1 s").arg(seconds));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    // A final pass delivers what the finished run posted before the next line reads its results.
    processEvents();
}

bool BatchRunner::execute(const BatchLine& line) {
    const QString& c = line.command;
    const QStringList& a = line.args;
    auto& host = session_.host();

    // host-version and quit are handled before ensureStarted, so a script can set the version
    // before the session starts.
    if (c == QLatin1String("host-version")) {
        bool ok = false;
        const int v = a[0].toInt(&ok);
        if (!ok || v < 14 || v > 18)
            throw BatchError(line.number, QStringLiteral("host-version takes 14 to 18"));
        host.setVersion(v);
        return true;
    }
    if (c == QLatin1String("quit"))
        return false;

    ensureStarted();
    if (c == QLatin1String("new")) {
        host.newDocument();
    } else if (c == QLatin1String("open")) {
        QStringList warnings;
        openDrawingFile(host, a[0], &warnings);
        for (const auto& w : warnings)
            out_ << "[warning] " << w << Qt::endl;
    } else if (c == QLatin1String("save")) {
        saveDrawingFile(host, activeDocument(), a[0]);
    } else if (c == QLatin1String("page")) {
        bool ok = false;
        const int n = a[0].toInt(&ok);
        auto doc = host.documentObject(activeDocument());
        ComPtr<IVGPages> pages;
        check(doc, doc->get_Pages(pages.put()));
        int32_t count = 0;
        check(pages, pages->get_Count(&count));
        // The page count is read before validating, and pages are numbered from 1: with 3 pages
        // "page 3" works, while "page 0", "page 4" or a non-number fails.
        if (!ok || n < 1 || n > count)
            throw DriverError(QStringLiteral("the document has no page %1").arg(a[0]));
        ComPtr<IVGPage> page;
        check(pages, pages->get_Item(n, page.put()));
        check(page, page->Activate());
    } else if (c == QLatin1String("select")) {
        const auto doc = activeDocument();
        const auto drawing = host.drawing(doc);
        const auto* page = host::model::findPage(drawing, drawing.activePage);
        std::vector<host::model::Id> ids;
        // "select all" selects every shape of the active page front first, "select none" sets an
        // empty selection, and any other words name shapes.
        if (a.size() == 1 && a[0] == QLatin1String("all")) {
            ids = host::model::pageShapesFrontFirst(*page);
        } else if (!(a.size() == 1 && a[0] == QLatin1String("none"))) {
            for (const auto& name : a) {
                std::optional<host::model::Id> found;
                // Every layer of the page is searched; when several shapes share a name, the last
                // one found is selected.
                for (const auto& layer : page->layers)
                    for (const auto& s : layer.shapes)
                        if (QString::fromStdU16String(s.name) == name)
                            found = s.id;
                if (!found)
                    throw DriverError(
                        QStringLiteral("no shape named \"%1\" on the active page").arg(name));
                ids.push_back(*found);
            }
        }
        host.setSelection(doc, ids);
    } else if (c == QLatin1String("command")) {
        const auto id = a[0].toStdU16String();
        bool known = false;
        // The id must be one of the plug-in's commands and its queried state must be enabled
        // before it is raised.
        for (const auto& command : host.pluginCommands())
            known = known || command.id == id;
        if (!known)
            throw DriverError(QStringLiteral("no plug-in command \"%1\"").arg(a[0]));
        if (!host.queryPluginCommandState(id, {false, 0}).enabled)
            throw DriverError(QStringLiteral("command \"%1\" is disabled").arg(a[0]));
        host.raisePluginCommand(id);
    } else if (c == QLatin1String("window")) {
        // Events are processed first so a window shown by the previous line is already visible to
        // findWindow.
        processEvents();
        QWidget* w = findWindow(a[0]);
        if (!w)
            throw DriverError(QStringLiteral("no open window of class %1").arg(a[0]));
        driver_.setTarget(w);
    } else if (c == QLatin1String("set")) {
        driver_.set(a[0], a[1]);
    } else if (c == QLatin1String("click")) {
        driver_.click(a[0]);
    } else if (c == QLatin1String("key")) {
        driver_.key(a[0]);
    } else if (c == QLatin1String("answer")) {
        // The delay comes from answerDelay and was range-checked at parse time.
        dialogs_.queueAnswer(a[0], answerDelay(line));
    } else if (c == QLatin1String("wait")) {
        // Without an argument the default wait applies; a given value must parse as a number above
        // zero.
        double seconds = defaultWait_;
        if (!a.isEmpty()) {
            bool ok = false;
            seconds = a[0].toDouble(&ok);
            if (!ok || seconds <= 0)
                throw DriverError(QStringLiteral("wait takes a number of seconds"));
        }
        waitForRuns(seconds);
    } else if (c == QLatin1String("dump-host")) {
        writeJson(a[0], dumpHost(host));
    } else if (c == QLatin1String("dump-window")) {
        writeJson(a[0], driver_.describe());
    } else if (c == QLatin1String("screenshot")) {
        QWidget* window = driver_.target();
        if (!window)
            throw DriverError(QStringLiteral("no target window (use window CLASS first)"));
        // grab renders the target widget itself, not the screen, so this works without a visible
        // display.
        if (!window->grab().save(a[0], "PNG"))
            throw DriverError(QStringLiteral("cannot write ") + a[0]);
    } else if (c == QLatin1String("close")) {
        driver_.close();
    } else if (c == QLatin1String("screen-image")) {
        QImage image(a[0]);
        if (image.isNull())
            throw DriverError(QStringLiteral("cannot read the picture %1").arg(a[0]));
        // The old override, which refers to the old image, is dropped before that image is
        // replaced; then a new override is installed over the new image.
        useScreen_.reset();
        screen_ = std::make_unique<platform::ImageScreen>(image);
        useScreen_ = std::make_unique<platform::ScreenSourceOverride>(*screen_);
    } else if (c == QLatin1String("mouse-press")) {
        driver_.mousePress(pointArgument(line, 0));
    } else if (c == QLatin1String("mouse-move")) {
        driver_.mouseMove(pointArgument(line, 0));
    } else if (c == QLatin1String("mouse-release")) {
        driver_.mouseRelease(pointArgument(line, 0));
    } else if (c == QLatin1String("double-click")) {
        driver_.doubleClick(pointArgument(line, 0));
    } else if (c == QLatin1String("right-click")) {
        driver_.rightClick(pointArgument(line, 0));
    } else if (c == QLatin1String("drag")) {
        // "drag X1 Y1 X2 Y2": the start comes from args 0 and 1, the end from args 2 and 3.
        driver_.drag(pointArgument(line, 0), pointArgument(line, 2));
    } else if (c == QLatin1String("menu")) {
        driver_.chooseMenuItem(a[0]);
    }
    // Every branch that does not throw ends here with true; the parser lets only known commands
    // through.
    return true;
}

} // namespace mosvik::app
