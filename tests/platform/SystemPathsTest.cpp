/*
 * Tests the platform path helpers against an environment the test controls. specialFolderPath
 * turns CSIDL numbers into folders under HOME and the XDG variables, which the fixture points at a
 * fresh temporary directory and restores afterwards. The desktop cases also write a user-dirs.dirs
 * file, or block the default name with a plain file, and check that the returned folder exists
 * after the call. tempFolder and modulePath, with its scoped override, are checked against the
 * real process.
 */
#include "platform/ModulePath.h"
#include "platform/ShellFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mosvik::platform;

namespace {

// Points the user's home and configuration folders at a fresh directory, so
// the folders named by CSIDL numbers can be told apart and predicted.
class SpecialFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The values are saved in the order HOME, XDG_CONFIG_HOME, XDG_DATA_HOME; TearDown
        // restores them by the same index.
        saved = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/cfg").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    }
    void TearDown() override {
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_HOME", saved[1]);
        qputenv("XDG_DATA_HOME", saved[2]);
    }

    QTemporaryDir home;
    std::vector<QByteArray> saved;
};

// The table shows the mapping. 0 and 16 give Desktop, 26 the configuration home, 28 the data home
// and 39 Pictures. 40 gives the home folder itself, because an empty expected suffix means exactly
// the home path. A null expected value means an empty result, as for -1, 1 and 9999.
TEST_F(SpecialFoldersTest, KnownNumbersNameTheUsersFoldersAndUnknownOnesGiveEmptyText) {
    struct Case {
        int csidl;
        QString expected; // relative to the home folder; null: empty result
    };
    const Case cases[] = {
        {0, "/Desktop"}, {16, "/Desktop"}, {26, "/cfg"},   {28, "/data"},     {39, "/Pictures"},
        {40, ""},        {-1, QString()},  {1, QString()}, {9999, QString()},
    };
    for (const Case& c : cases) {
        const QString path = specialFolderPath(c.csidl);
        if (c.expected.isNull())
            EXPECT_TRUE(path.isEmpty()) << c.csidl;
        else
            EXPECT_EQ(path, home.path() + c.expected) << c.csidl;
    }
}

TEST_F(SpecialFoldersTest, TheDesktopIsCreatedWhenMissingElseTheHomeFolderStandsIn) {
    struct Case {
        const char* userDirs; // the line in user-dirs.dirs; null: no such file
        bool fileInTheWay;    // a plain file where the folder should be
        QString expected;     // relative to the case's home folder
    };
    const Case cases[] = {
        {nullptr, false, "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/桌面\"", false, "/桌面"},
        {"XDG_DESKTOP_DIR=\"$HOME/a/b c\"", false, "/a/b c"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"", false, ""},
        {nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDirs ? c.userDirs : "no user-dirs.dirs");
        // Each case gets its own home inside the fixture's home, so a Desktop folder created by
        // one case cannot satisfy the next. TearDown still restores the saved variables.
        QTemporaryDir caseHome(home.filePath("caseXXXXXX"));
        ASSERT_TRUE(caseHome.isValid());
        const QString h = caseHome.path();
        qputenv("HOME", QFile::encodeName(h));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(h + "/cfg"));
        if (c.userDirs) {
            ASSERT_TRUE(QDir(h).mkpath("cfg"));
            QFile dirs(h + "/cfg/user-dirs.dirs");
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            // "$HOME/" names the home folder itself, which is why that case expects an empty
            // suffix.
            dirs.write(QByteArray("# written by a test\n") + c.userDirs + "\n");
        }
        // With no user-dirs file and a plain file named Desktop, that folder cannot be created,
        // and the home folder is expected instead.
        if (c.fileInTheWay) {
            QFile blocker(h + "/Desktop");
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        // Both desktop numbers must give the same path, and it must be a directory afterwards, so
        // a missing folder is created by the call.
        for (int csidl : {CsidlDesktop, CsidlDesktopDirectory}) {
            EXPECT_EQ(specialFolderPath(csidl), h + c.expected) << csidl;
            EXPECT_TRUE(QFileInfo(h + c.expected).isDir()) << csidl;
        }
    }
}

TEST(SystemPathsTest, TempFolderHasNoTrailingSeparator) {
    const QString temp = tempFolder();
    EXPECT_FALSE(temp.isEmpty());
    EXPECT_FALSE(temp.endsWith('/'));
    EXPECT_TRUE(QFileInfo(temp).isDir());
}

// The code is linked statically into the test program, so modulePath resolves to the test
// executable; both sides are canonicalised before comparing. The override applies only within its
// scope, after which the real absolute path returns.
TEST(SystemPathsTest, ModulePathIsTheLoadedFileUnlessOverridden) {
    // Linked statically into this test program, the code lives in the program.
    EXPECT_EQ(QFileInfo(modulePath()).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    {
        ModulePathOverride pointElsewhere("/opt/plugins/other.cpg");
        EXPECT_EQ(modulePath(), "/opt/plugins/other.cpg");
    }
    EXPECT_TRUE(QFileInfo(modulePath()).isAbsolute());
    EXPECT_NE(modulePath(), "/opt/plugins/other.cpg");
}

} // namespace
