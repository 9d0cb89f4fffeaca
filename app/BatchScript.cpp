/*
 * Parses batch script text into BatchLine records. Each line is split into words by splitWords,
 * and its first word is looked up in the command table to check the argument count. answer lines
 * additionally get their delay checked by checkAnswer. Every fault throws BatchError with the
 * 1-based line number, so parsing yields either the whole script or nothing.
 */
#include "BatchScript.h"

#include <QRegularExpression>

#include <map>

namespace mosvik::app {

namespace {

struct Arity {
    int min;
    int max; // -1: any number
};

// Built once on first use. min and max count the words after the command; "answer" allows 1 to 3
// for "ANSWER after SECONDS".
const std::map<QString, Arity>& commands() {
    static const std::map<QString, Arity> table = {
        {"host-version", {1, 1}},  {"new", {0, 0}},          {"open", {1, 1}},
        {"page", {1, 1}},          {"select", {1, -1}},      {"command", {1, 1}},
        {"window", {1, 1}},        {"set", {2, 2}},          {"click", {1, 1}},
        {"key", {1, 1}},           {"answer", {1, 3}},       {"wait", {0, 1}},
        {"save", {1, 1}},          {"dump-host", {1, 1}},    {"dump-window", {1, 1}},
        {"close", {0, 0}},         {"quit", {0, 0}},         {"screenshot", {1, 1}},
        {"screen-image", {1, 1}},  {"mouse-press", {2, 2}},  {"mouse-move", {2, 2}},
        {"mouse-release", {2, 2}}, {"double-click", {2, 2}}, {"right-click", {2, 2}},
        {"drag", {4, 4}},          {"menu", {1, 1}},
    };
    return table;
}

QStringList splitWords(const QString& line, int number) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // "#N" is how `set` names an item by index, so a word that starts
        // with '#' and a digit is no comment.
        if (c == '#' && (inWord || i + 1 >= line.size() || !line[i + 1].isDigit()))
            break;
        if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        // A quote starts a word even if nothing follows inside it, so "" yields an empty word. A
        // quote in the middle of a word opens quoting there, so ab"c d" gives the single word abc
        // d.
        inWord = true;
        if (c == '"')
            quoted = true;
        else
            word += c;
    }
    // A quote still open at the end of the line is an error; quotes never span lines, since the
    // text is split at newlines first.
    if (quoted)
        throw BatchError(number, QStringLiteral("unterminated quote"));
    if (inWord)
        words << word;
    return words;
}

// Examples: {1,1} gives "1", {1,-1} gives "1 or more", and {1,3} gives "1 to 3".
QString arityText(const Arity& arity) {
    if (arity.min == arity.max)
        return QString::number(arity.min);
    if (arity.max < 0)
        return QStringLiteral("%1 or more").arg(arity.min);
    return QStringLiteral("%1 to %2").arg(arity.min).arg(arity.max);
}

// "answer ANSWER" or "answer ANSWER after SECONDS", checked before anything
// runs, so a script never stops half-way for a mistyped delay.
void checkAnswer(const BatchLine& line) {
    const QStringList& a = line.args;
    if (a.size() == 1)
        return;
    if (a.size() != 3 || a[1] != QLatin1String("after"))
        throw BatchError(line.number,
                         QStringLiteral("answer takes ANSWER or ANSWER after SECONDS"));
    // Accepts digits with an optional fraction, or a leading dot: "2", "2.", "0.5" and ".5" pass.
    // Signs and exponents fail, so no negative delay gets through.
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!decimal.match(a[2]).hasMatch() || a[2].toDouble() > MaxAnswerDelay)
        throw BatchError(line.number,
                         QStringLiteral("answer ... after takes 0 to %1 seconds, got \"%2\"")
                             .arg(MaxAnswerDelay)
                             .arg(a[2]));
}

} // namespace

// Relies on the parse-time check: with three arguments, the third is already a valid decimal
// within range.
double answerDelay(const BatchLine& line) {
    return line.command == QLatin1String("answer") && line.args.size() == 3
               ? line.args[2].toDouble()
               : 0;
}

std::vector<BatchLine> parseBatchScript(const QString& text) {
    std::vector<BatchLine> lines;
    const QStringList raw = text.split(QLatin1Char('\n'));
    for (int i = 0; i < raw.size(); ++i) {
        QString line = raw[i];
        // A carriage return before the newline is dropped, and a byte order mark is removed only
        // at the start of the first line.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        QStringList words = splitWords(line, i + 1);
        // Blank and comment-only lines are skipped but still counted, so line numbers match the
        // file.
        if (words.isEmpty())
            continue;
        BatchLine command{i + 1, words.takeFirst(), words};
        const auto it = commands().find(command.command);
        if (it == commands().end())
            throw BatchError(command.number,
                             QStringLiteral("unknown command \"%1\"").arg(command.command));
        const int n = command.args.size();
        // For example, "drag 1 2 3" has n = 3 against {4,4} and fails with "takes 4 argument(s),
        // got 3".
        if (n < it->second.min || (it->second.max >= 0 && n > it->second.max))
            throw BatchError(command.number, QStringLiteral("\"%1\" takes %2 argument(s), got %3")
                                                 .arg(command.command, arityText(it->second))
                                                 .arg(n));
        if (command.command == QLatin1String("answer"))
            checkAnswer(command);
        lines.push_back(std::move(command));
    }
    return lines;
}

} // namespace mosvik::app
