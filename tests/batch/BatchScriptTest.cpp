/*
 * Checks how parseBatchScript splits a script into numbered lines of a command and its arguments:
 * quoting, backslash escapes, comments, a leading byte order mark and Windows line ends. It also
 * covers how answerDelay reads an optional "after SECONDS" tail, and how every bad line raises a
 * BatchError that carries its line number and a message.
 */
#include "app/BatchScript.h"

#include <gtest/gtest.h>

namespace mosvik::app {
namespace {

TEST(BatchScript, WordsQuotesAndComments) {
    const auto lines = parseBatchScript(QString(QChar(0xFEFF)) +
                                        QStringLiteral("# a comment\n"
                                                       "\n"
                                                       "  set edt_fileName \"a b # c\"  # note\r\n"
                                                       "set edt_Location \"x\\\"y\\\\z\"\n"
                                                       "select 矩形1 椭圆2\n"
                                                       "set cbb_Filetype #2 #note\n"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].command, "set");
    EXPECT_EQ(lines[0].args, (QStringList{"edt_fileName", "a b # c"}));
    EXPECT_EQ(lines[1].args, (QStringList{"edt_Location", "x\"y\\z"}));
    EXPECT_EQ(lines[2].args, (QStringList{"矩形1", "椭圆2"}));
    EXPECT_EQ(lines[3].args, (QStringList{"cbb_Filetype", "#2"}));
}

// The delay comes only from a bare "after" word followed by a number: inside one quoted word it is
// plain text. No tail gives 0, and a leading dot and the upper bound 600 are both accepted.
TEST(BatchScript, AnAnswerMayWaitSeconds) {
    struct Case {
        const char* line;
        QStringList args;
        double delay;
    } cases[] = {
        {"answer ok", {"ok"}, 0},
        {"answer \"a after 5\"", {"a after 5"}, 0},
        {"answer no after 0", {"no", "after", "0"}, 0},
        {"answer ok after 0.3", {"ok", "after", "0.3"}, 0.3},
        {"answer 名字 after 2", {"名字", "after", "2"}, 2},
        {"answer ok after .5", {"ok", "after", ".5"}, 0.5},
        {"answer ok after 600", {"ok", "after", "600"}, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto lines = parseBatchScript(QString::fromUtf8(c.line));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].args, c.args);
        EXPECT_DOUBLE_EQ(answerDelay(lines[0]), c.delay);
    }
}

TEST(BatchScript, BadLinesNameTheirLineNumber) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"new\nfrobnicate x\n", 2, "unknown command"},
        {"new\n\nset only-one\n", 3, "takes 2 argument(s), got 1"},
        {"quit now\n", 1, "takes 0 argument(s)"},
        {"select\n", 1, "1 or more"},
        {"new\nset a \"unterminated\n", 2, "unterminated quote"},
        {"answer ok after\n", 1, "ANSWER or ANSWER after SECONDS"},
        {"answer ok later 1\n", 1, "ANSWER or ANSWER after SECONDS"},
        {"answer ok after 1 more\n", 1, "takes 1 to 3 argument(s), got 4"},
        {"new\nanswer ok after -1\n", 2, "0 to 600 seconds, got \"-1\""},
        {"answer ok after 600.5\n", 1, "0 to 600 seconds"},
        {"answer ok after abc\n", 1, "0 to 600 seconds"},
        {"answer ok after 1e2\n", 1, "0 to 600 seconds"},
        {"answer ok after 0,5\n", 1, "0 to 600 seconds"},
        {"answer ok after inf\n", 1, "0 to 600 seconds"},
        {"answer ok after \"\"\n", 1, "0 to 600 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            parseBatchScript(QString::fromUtf8(c.script));
            // Reached only when the script parses without throwing.
            ADD_FAILURE() << "no error";
        } catch (const BatchError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
    }
}

} // namespace
} // namespace mosvik::app
