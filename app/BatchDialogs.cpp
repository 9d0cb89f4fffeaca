/*
 * Answers batch-mode dialog requests from a first-in, first-out queue of scripted answers. Each
 * request is first printed through print, which records the line in shown_ and writes it to the
 * output stream. nextAnswer then pops the oldest answer, waits out its delay and returns its text.
 * messageBox maps that text onto one of the offered buttons. inputBox and browseFolder turn "ok"
 * into the request's own default and "cancel" or an empty queue into no result.
 */
#include "BatchDialogs.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace mosvik::app {

using namespace platform;

namespace {

// Returns at once for a zero or negative delay. Otherwise it runs a nested event loop that the
// single-shot timer quits, so posted events, timers and signals keep being delivered during the
// wait.
void waitProcessingEvents(double seconds) {
    if (seconds <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    // A coarse timer may fire a little early; the delay is a lower bound.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Rounds up to whole milliseconds so a fraction never shortens the wait: 0.0015 s becomes 2 ms
    // and 0.25 s becomes 250 ms.
    timer.start(std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000))));
    loop.exec();
}

} // namespace

void BatchDialogs::print(const QString& caption, const QString& text) {
    QString flat = text;
    // Newlines become blanks so each box stays one output line and one entry of shown_; a text of
    // "a", newline, "b" prints as "[caption] a b".
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = QStringLiteral("[%1] %2").arg(caption, flat);
    shown_ << line;
    out_ << line << Qt::endl;
}

std::optional<QString> BatchDialogs::nextAnswer() {
    if (answers_.empty())
        return std::nullopt;
    Answer a = answers_.front();
    answers_.pop_front();
    waitProcessingEvents(a.delaySeconds);
    return a.text;
}

MsgButton BatchDialogs::messageBox(const MessageBoxRequest& request) {
    print(request.caption, request.text);
    const auto offered = [&](MsgButton b) {
        return (request.buttons & b) != 0;
    };
    const auto firstOf = [&](std::initializer_list<MsgButton> choices) {
        for (MsgButton b : choices)
            if (offered(b))
                return b;
        return BtnNone;
    };
    // A missing answer counts as "ok", and matching ignores case, so "Cancel" and "CANCEL" are the
    // same answer here.
    const auto answer = nextAnswer().value_or(QStringLiteral("ok")).toLower();
    MsgButton chosen = BtnNone;
    // Each keyword tries its buttons in order; on a Yes/No box "ok" falls through to Yes and
    // "cancel" to No.
    if (answer == QLatin1String("ok"))
        chosen = firstOf({BtnOk, BtnYes, BtnRetry, BtnIgnore});
    else if (answer == QLatin1String("cancel"))
        chosen = firstOf({BtnCancel, BtnNo, BtnAbort});
    else if (answer == QLatin1String("yes"))
        chosen = firstOf({BtnYes});
    else if (answer == QLatin1String("no"))
        chosen = firstOf({BtnNo});
    else if (answer == QLatin1String("abort"))
        chosen = firstOf({BtnAbort});
    else if (answer == QLatin1String("retry"))
        chosen = firstOf({BtnRetry});
    else if (answer == QLatin1String("ignore"))
        chosen = firstOf({BtnIgnore});
    // An unknown answer, or one whose buttons the box does not offer, takes the lowest bit set in
    // request.buttons up to BtnIgnore. With none of those bits set, the result is BtnOk.
    if (chosen == BtnNone) {
        for (unsigned bit = 1; bit <= BtnIgnore; bit <<= 1)
            if (request.buttons & bit)
                return static_cast<MsgButton>(bit);
        return BtnOk;
    }
    return chosen;
}

std::optional<QString> BatchDialogs::inputBox(const InputBoxRequest& request) {
    print(request.caption, request.prompt);
    const auto answer = nextAnswer();
    if (!answer || *answer == QLatin1String("cancel"))
        return std::nullopt;
    // Here only the exact lowercase words "ok" and "cancel" are keywords; any other text, an empty
    // word included, is returned as given.
    if (*answer == QLatin1String("ok"))
        return request.defaultText;
    return answer;
}

std::optional<QString> BatchDialogs::browseFolder(const FolderRequest& request) {
    print(request.title, request.startFolder);
    const auto answer = nextAnswer();
    if (!answer || *answer == QLatin1String("cancel"))
        return std::nullopt;
    if (*answer == QLatin1String("ok"))
        return request.startFolder;
    return answer;
}

} // namespace mosvik::app
