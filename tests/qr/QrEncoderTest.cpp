// The encoder: mode, bytes, level and version of the symbol, read back by
// zxing's reader; update batching; the payload that does not fit.
#include "QrRead.h"

#include "qr/QrEncoder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mosvik::test {
namespace {

using qr::TQREncoder;
using qr::TQRMode;

// mode and bytes give what ModeOf and SegmentBytes must return for text. The bytes are also
// exactly what a reader returns for the symbol.
struct Case {
    const char* name;
    QString text;
    TQRMode mode;
    QByteArray bytes;
};

// The UTF-8 byte-order mark. The cases expect it before the UTF-8 of non-Latin text, and as the
// whole segment for empty text.
const QByteArray Bom("\xEF\xBB\xBF");

// Lower-case Latin falls to byte mode because alphanumeric mode covers only upper case, digits,
// space and the listed symbols. For "café", é is stored as the single Latin-1 byte E9, with no
// mark; only the Chinese case gets the mark and UTF-8.
std::vector<Case> cases() {
    return {
        {"digits", "0123456789", TQRMode::Numeric, "0123456789"},
        {"alphanumeric", "HELLO WORLD 42 $%*+-./:", TQRMode::Alphanumeric,
         "HELLO WORLD 42 $%*+-./:"},
        {"lower-case latin", "by ormel", TQRMode::Byte, "by ormel"},
        {"latin-1", QStringLiteral("café\r\n"), TQRMode::Byte, "caf\xE9\r\n"},
        {"chinese", QStringLiteral("二维码 QR"), TQRMode::Byte,
         Bom + QStringLiteral("二维码 QR").toUtf8()},
        {"empty", "", TQRMode::Byte, Bom},
    };
}

// The four-bit mode indicators that firstModeIndicator reads back: 1 numeric, 2 alphanumeric, 4
// byte.
int modeIndicator(TQRMode m) {
    return m == TQRMode::Numeric ? 1 : m == TQRMode::Alphanumeric ? 2 : 4;
}

TEST(QrEncoderTest, EveryCaseAtEveryLevelReadsBack) {
    const char* levels[] = {"L", "M", "Q", "H"};
    for (const Case& c : cases()) {
        EXPECT_EQ(TQREncoder::ModeOf(c.text), c.mode) << c.name;
        EXPECT_EQ(TQREncoder::SegmentBytes(c.text), c.bytes) << c.name;
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(std::string(c.name) + " at " + levels[level]);
            TQREncoder code;
            code.BeginUpdate();
            code.SetData(c.text);
            code.SetLevel(level);
            code.EndUpdate(true);
            const qr::TQRMatrix& m = code.Matrix();
            // side counts the symbol plus a four-module margin on each side. Version v has 17 + 4v
            // modules, so side − 25 is a multiple of 4; for example, 33 gives version 2.
            ASSERT_GE(m.side, 29);
            EXPECT_EQ((m.side - 8 - 17) % 4, 0);
            // The quiet zone is light, and asking outside is allowed.
            for (int i = -1; i <= m.side; ++i) {
                EXPECT_FALSE(code.IsBlack(i, 3));
                EXPECT_FALSE(code.IsBlack(m.side - 4, i));
                EXPECT_FALSE(code.IsBlack(i, m.side));
            }
            EXPECT_TRUE(code.IsBlack(4, 4)) << "the finder pattern's corner";
            const ZXing::Result r = readQr(matrixImage(m));
            ASSERT_TRUE(r.isValid());
            EXPECT_EQ(decodedBytes(r), c.bytes);
            // No ECI segment is used; the leading byte-order mark alone marks UTF-8.
            EXPECT_FALSE(r.hasECI());
            EXPECT_EQ(levelOf(r), levels[level]);
            EXPECT_EQ(firstModeIndicator(r), modeIndicator(c.mode));
        }
    }
}

// Without a batch, each setter encodes at once, so Columns() reflects it immediately. "by ormel"
// fits version 1: 29 columns.
TEST(QrEncoderTest, TheSmallestVersionFollowsTheLevel) {
    TQREncoder code;
    code.SetData(QStringLiteral("by ormel"));
    EXPECT_EQ(code.Columns(), 29);
    // 20 bytes fit version 1 at L (17 bytes) no more: version 2.
    code.SetData(QString(20, QLatin1Char('a')));
    EXPECT_EQ(code.Columns(), 33);
    code.SetLevel(3); // H: version 2 holds 16 bytes, version 3 holds 24
    EXPECT_EQ(code.Columns(), 37);
    // A requested version does not change the symbol.
    code.BeginUpdate();
    code.SetVersion(10);
    code.EndUpdate(true);
    // SetVersion is recorded and reported back, but the symbol keeps the smallest version for its
    // data and level.
    EXPECT_EQ(code.Columns(), 37);
    EXPECT_EQ(code.Version(), 10);
}

TEST(QrEncoderTest, BatchesRecordAndEncodeOnce) {
    TQREncoder code;
    code.SetData(QStringLiteral("A"));
    const qr::TQRMatrix first = code.Matrix();
    code.BeginUpdate();
    code.SetData(QString(500, QLatin1Char('a')));
    code.SetLevel(2);
    // Inside a batch, setters only record, so the matrix is still the symbol of "A".
    EXPECT_EQ(code.Matrix(), first) << "nothing encoded inside a batch";
    code.BeginUpdate();
    code.EndUpdate(true);
    EXPECT_EQ(code.Matrix(), first) << "still inside the outer batch";
    code.EndUpdate(false);
    EXPECT_EQ(code.Matrix(), first);
    // Update() encodes what the batch recorded: 500 bytes at level 2, which reads back as Q.
    code.Update();
    EXPECT_EQ(levelOf(readQr(matrixImage(code.Matrix()))), "Q");
}

TEST(QrEncoderTest, TooLongFailsKeepsTheLastSymbolAndTheText) {
    TQREncoder code;
    code.SetData(QStringLiteral("by ormel"));
    const qr::TQRMatrix last = code.Matrix();
    code.SetLevel(3);
    const qr::TQRMatrix atH = code.Matrix();
    // The text fits at level L but not at H, so the same data can fail at one level and succeed at
    // another.
    const QString big(2000, QLatin1Char('a')); // more than 1273 bytes at H, less than 2953 at L
    try {
        code.SetData(big);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Trying to store too many bytes");
    }
    // A failed encode still stores the new text but keeps the previous symbol, the one at H, not
    // the one before SetLevel.
    EXPECT_EQ(code.Data(), big);
    EXPECT_EQ(code.Matrix(), atH);
    EXPECT_NE(code.Matrix(), last);
    // Unchanged text encodes nothing and so throws nothing. The following SetLevel(0) then encodes
    // the stored text at L, where it fits.
    code.SetData(big); // the same text: nothing to encode
    code.SetLevel(0);
    EXPECT_GT(code.Columns(), 100);
    // Scale 3 keeps the picture of this large symbol smaller.
    EXPECT_EQ(decodedBytes(readQr(matrixImage(code.Matrix(), 3))), big.toLatin1());
}

} // namespace
} // namespace mosvik::test
