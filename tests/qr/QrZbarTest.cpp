// The window's codes read by a second, independent reader: zbar's
// `zbarimg`, on PNG files of the preview and of the vector code "生成矢量"
// placed, for each kind of payload at each level. The other tests read with
// zxing, the library the encoder is built on, which could share its
// mistakes.
#include "QrWindowFixture.h"
#include "qr/Qrcode.h"

#include "host/Application.h"
#include "host/render/Renderer.h"
#include "platform/ModulePath.h"
#include "platform/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace mosvik::test {
namespace {

using namespace host::model;

// The text zbarimg prints for the code in a PNG file, its one added line
// feed removed; nothing when it found none.
std::optional<QByteArray> zbarRead(const QString& png) {
    QProcess process;
    process.start(QStandardPaths::findExecutable("zbarimg"), {"--raw", "-q", png});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    QByteArray text = process.readAllStandardOutput();
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

// Byte-mode codes of non-Latin text start with EF BB BF. zbar 0.23 takes
// that mark as the sign of UTF-8 and prints the text without it; a zbar
// that printed it would still be right, so a leading mark is removed from
// what zbar printed and the rest must equal the payload's UTF-8 bytes
// (which never start with the mark themselves).
QByteArray withoutUtf8Mark(QByteArray text) {
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return text;
}

class QrZbarTest : public QrWindowTest {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("zbarimg").isEmpty())
            GTEST_SKIP() << "zbarimg is not installed (Debian package zbar-tools)";
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

TEST_F(QrZbarTest, ThePreviewAndThePlacedCodeReadBackWithZbar) {
    const auto doc = host.newDocument(u"码");
    window = TTBaseForm::create<TfQrcode>(nullptr, host.com());
    ASSERT_TRUE(window);
    window->show();
    struct Case {
        const char* name;
        std::function<void(TfQrcode&)> fill;
    } cases[] = {
        {"digits",
         [](TfQrcode& w) {
             w.mmo_Self->setPlainText("0123456789012");
         }},
        {"upper",
         [](TfQrcode& w) {
             w.mmo_Self->setPlainText("QR CODE $%*+-./: 42");
         }},
        {"lower",
         [](TfQrcode& w) {
             w.mmo_Self->setPlainText("qr code, by ormel");
         }},
        {"chinese",
         [](TfQrcode& w) {
             w.mmo_Self->setPlainText("二维码，中文文本");
         }},
        {"wifi",
         [](TfQrcode& w) {
             w.edtWIFIName->setText("home;net");
             w.edtWIFIPwd->setText("pa;ss");
         }},
    };
    const char* levels[] = {"L", "M", "Q", "H"};
    for (const Case& c : cases) {
        window->cbbErrorCorrectionLevel->setCurrentIndex(0);
        c.fill(*window);
        const QByteArray expected = window->CodeText().toUtf8();
        for (int level = 0; level < 4; ++level) {
            const std::string name = std::string(c.name) + "-" + levels[level];
            SCOPED_TRACE(name);
            window->cbbErrorCorrectionLevel->setCurrentIndex(level);

            const QString shown = dir.filePath(QString::fromStdString(name) + "-preview.png");
            ASSERT_TRUE(window->pbPreview->grab().toImage().save(shown));
            const auto fromPreview = zbarRead(shown);
            ASSERT_TRUE(fromPreview) << "zbarimg found no code in the preview";
            EXPECT_EQ(withoutUtf8Mark(*fromPreview), expected);

            window->btn_Gen->click();
            ASSERT_TRUE(dialogs.messages().empty());
            host::render::RenderOptions options;
            options.background = host::render::Background::White;
            // Antialiased, the abutting squares leave faint light seams
            // where two half-covered edge pixels meet; zbar takes them for
            // module borders and finds nothing, although a print has none.
            options.antialiasing = false;
            const QString placed = dir.filePath(QString::fromStdString(name) + "-placed.png");
            ASSERT_TRUE(host::render::renderImage(host.drawing(doc).pages[0], 96, 96, options)
                            .save(placed));
            const auto fromPlaced = zbarRead(placed);
            ASSERT_TRUE(fromPlaced) << "zbarimg found no code in the placed shapes";
            EXPECT_EQ(withoutUtf8Mark(*fromPlaced), expected);
            // One code on the page at a time.
            host.edit(doc, u"clear", [](Drawing& d) {
                d.pages[0].layers[0].shapes.clear();
                d.selection.clear();
            });
        }
    }
}

} // namespace
} // namespace mosvik::test
