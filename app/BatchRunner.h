// Runs a batch script against a host session: the host program driven
// line by line, with no display. docs/batch.md describes the commands.
//
// Threads: user-interface thread; the runner processes events itself
// between lines so that queued work (events, window updates) happens.
#pragma once

#include "app/BatchDialogs.h"
#include "app/BatchScript.h"
#include "app/HostSession.h"
#include "app/WidgetDriver.h"

#include "platform/Screen.h"

#include <QTextStream>

#include <memory>
#include <optional>
#include <vector>

namespace mosvik::app {

class BatchRunner {
public:
    BatchRunner(HostSession& session, QTextStream& out);

    // Runs every line; 0 on success, 1 after a failing line (reported on
    // `err` with its line number).
    int run(const QString& script, QTextStream& err);

    BatchDialogs& dialogs() { return dialogs_; }
    // Longest `wait` without a time given, in seconds.
    void setDefaultWait(double seconds) { defaultWait_ = seconds; }

private:
    // Returns false after "quit".
    bool execute(const BatchLine& line);
    // Runs the following lines until the script ends, fails or quits, and
    // with `modal` given also until that window closes.
    void runLines(QWidget* modal);
    // A modal window (the capture overlay) runs its own event loop inside
    // the line that opened it; the script goes on inside that loop, with the
    // window as the target, until the window closes.
    void runInsideModal(QWidget* modal);
    QPoint pointArgument(const BatchLine& line, int first) const;
    void ensureStarted();
    host::DocumentId activeDocument() const;
    void waitForRuns(double seconds);

    HostSession& session_;
    QTextStream& out_;
    BatchDialogs dialogs_;
    platform::DialogsOverride useDialogs_;
    WidgetDriver driver_;
    double defaultWait_ = 60;

    std::vector<BatchLine> lines_;
    std::size_t next_ = 0;
    bool quit_ = false;
    std::optional<QString> failure_;

    // "screen-image": what the next captures freeze instead of the screen.
    std::unique_ptr<platform::ImageScreen> screen_;
    std::unique_ptr<platform::ScreenSourceOverride> useScreen_;
};

} // namespace mosvik::app
