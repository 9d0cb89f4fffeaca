// Starting programs detached and reading file times, against real programs:
// small shell scripts that append what they were given to a log file.
#include "platform/Shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace mosvik::platform;

namespace {

// The fixture builds a temporary tree with spaces in its folder names, two logging scripts and one
// non-executable file. It then puts "bin dir" at the front of PATH so the fake editor can be found
// by its bare name. TearDown puts PATH back.
class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(QDir(base.path()).mkpath("bin dir"));
        ASSERT_TRUE(QDir(base.path()).mkpath("my tools"));
        ASSERT_TRUE(QDir(base.path()).mkpath("my files"));
        writeScript(path("bin dir/mosvik-fake-editor"));
        writeScript(path("my tools/edit it"));
        // The file is only created: it is empty and has no execute bit, so starting it must fail
        // with the cannot-run message.
        QFile data(path("bin dir/mosvik-plain-data"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        savedPath = qgetenv("PATH");
        // The folder is prepended, not substituted, so it is searched first while the rest of PATH
        // stays usable. Entries are joined with ':'.
        qputenv("PATH", QFile::encodeName(path("bin dir")) + ':' + savedPath);
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    QString path(const QString& name) const { return base.filePath(name); }

    // The script logs "name|working folder|[arg][arg]..." as one line. It
    // names no other program, so the search path may point anywhere.
    void writeScript(const QString& file) {
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "line=\"${0##*/}|$(pwd)|\"\n"
                     "for a in \"$@\"; do line=\"$line[$a]\"; done\n"
                     "printf '%s\\n' \"$line\" >> '" +
                     QFile::encodeName(path("log")) + "'\n");
        script.close();
        // Without the owner execute bit, the shell could not start the script as a program.
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }

    // The log's lines once it has `count` of them, or what it has after 10 s.
    QStringList waitForLog(int count) const {
        QElapsedTimer timer;
        timer.start();
        QStringList lines;
        do {
            QFile log(path("log"));
            if (log.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
            if (lines.size() >= count)
                break;
            QThread::msleep(10);
        } while (timer.elapsed() < 10000);
        return lines;
    }

    QTemporaryDir base;
    QByteArray savedPath;
};

// The argument text is split like a command line. Quotes group "a b.psd" and "two  spaces" with
// their inner spaces kept, and the two spaces before plain separate only once. Inside quotes, a
// doubled quote gives a literal one, so """quoted""" becomes "quoted", quotes included.
TEST_F(ShellOpenTest, QuotedArgumentsKeepTheirSpacesAndTheProgramRunsInItsFolder) {
    const QString file = path("my files/a b.psd");
    const auto result =
        shellOpen(path("my tools/edit it"),
                  '"' + file + "\"  plain \"two  spaces\" \"\"\"quoted\"\"\"", path("my files"));
    ASSERT_TRUE(result.started) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty());
    const QStringList log = waitForLog(1);
    ASSERT_EQ(log.size(), 1);
    // The expected folder is canonicalised, so a symbolic link in the temporary path does not make
    // the comparison fail.
    EXPECT_EQ(log[0], "edit it|" + QDir(path("my files")).canonicalPath() + "|[" + file +
                          "][plain][two  spaces][\"quoted\"]");
}

// The table shows the lookup rules. A bare name is searched on PATH, and one trailing ".exe" in
// any letter case is dropped first. So ".EXE" still runs the script, but ".exe.exe" leaves ".exe"
// and is not found. "my tools/edit it" is found from the given working folder. An empty name is
// not found. A plain file or a folder cannot run, and a missing working folder has its own
// message.
TEST_F(ShellOpenTest, ProgramsAreFoundOnTheSearchPathAlsoWithoutExe) {
    struct Case {
        QString program;
        QString workingFolder;
        QString started; // the name the program ran under; empty: not started
        QString error;
    };
    const QString notFound = "无法启动程序“%1”：找不到该程序。";
    const QString cannotRun = "无法启动程序“%1”：该程序无法运行。";
    const QString fake = "mosvik-fake-editor";
    const Case cases[] = {
        {fake, "", fake, ""},
        {fake + ".exe", "", fake, ""},
        {fake + ".EXE", "", fake, ""},
        {"my tools/edit it", base.path(), "edit it", ""},
        {"mosvik-absent-editor.exe", "", "", notFound.arg("mosvik-absent-editor.exe")},
        {fake + ".exe.exe", "", "", notFound.arg(fake + ".exe.exe")},
        // A path is taken as it is, without the ".exe" rule.
        {path("bin dir/") + fake + ".exe", "", "", notFound.arg(path("bin dir/") + fake + ".exe")},
        {"", "", "", notFound.arg("")},
        {path("bin dir/mosvik-plain-data"), "", "",
         cannotRun.arg(path("bin dir/mosvik-plain-data"))},
        {path("bin dir"), "", "", cannotRun.arg(path("bin dir"))},
        {fake, path("gone"), "",
         "无法启动程序“mosvik-fake-editor”：工作文件夹“" + path("gone") + "”不存在。"},
    };
    // Only started cases count, so the log grows by exactly one line per start and its last line
    // belongs to the current case.
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        const auto result = shellOpen(c.program, "x", c.workingFolder);
        EXPECT_EQ(result.started, !c.started.isEmpty());
        EXPECT_EQ(result.error, c.error);
        if (!result.started)
            continue;
        // One at a time, so the lines come in order.
        const QStringList log = waitForLog(++runs);
        ASSERT_EQ(log.size(), runs);
        // The argument "x" does not matter here; only the name before the first '|' is checked.
        EXPECT_TRUE(log.last().startsWith(c.started + '|')) << log.last().toStdString();
    }
}

// QSaveFile replaces the file on commit. The 30 ms pause makes the second time strictly later at
// millisecond resolution. The explicit time with 123 ms checks that milliseconds survive the round
// trip.
TEST(LastWriteTimeTest, MissingFilesHaveNoneAndARewriteMovesItOnInMilliseconds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a b.psd");
    EXPECT_FALSE(lastWriteTimeUtc(file));
    EXPECT_FALSE(lastWriteTimeUtc(dir.filePath("no folder/a.psd")));

    const auto write = [&](const char* text) {
        QSaveFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        ASSERT_TRUE(f.commit());
    };
    write("one");
    const auto first = lastWriteTimeUtc(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->timeSpec(), Qt::UTC);
    // Within 5 s of now in either direction, allowing for a slow machine.
    EXPECT_LT(std::abs(first->msecsTo(QDateTime::currentDateTimeUtc())), 5000);

    QThread::msleep(30);
    write("two");
    const auto second = lastWriteTimeUtc(file);
    ASSERT_TRUE(second);
    EXPECT_GT(*second, *first);

    const QDateTime set(QDate(2020, 5, 6), QTime(7, 8, 9, 123), Qt::UTC);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(set, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(lastWriteTimeUtc(file), set);
}

} // namespace
