// The QR window against the stand-in host: controls, payload builders,
// every payload read back at every level, the preview, "生成矢量" placing
// one group that reads back from a rendering, and the payload too long.
#include "QrRead.h"
#include "QrWindowFixture.h"

#include "qr/Qrcode.h"

#include "host/Application.h"
#include "host/render/Renderer.h"
#include "platform/ModulePath.h"
#include "platform/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// In the global namespace, next to QString, so argument-dependent lookup finds it. gtest then
// prints failing QString values as quoted text instead of raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace mosvik::test {
namespace {

using namespace host::model;

class QrcodeTest : public QrWindowTest {
protected:
    // Returns the pointer so that each test can ASSERT_TRUE on it and stop early.
    TfQrcode* open() { return openWindow(); }
    // grab() renders the preview widget as it would appear on screen, so the test reads exactly
    // what the user sees.
    QImage preview() const { return window->pbPreview->grab().toImage(); }
};

TEST_F(QrcodeTest, OpensWithItsControlsAndTheCodeOfByOrmel) {
    ASSERT_TRUE(open()) << "no document needed to open";
    EXPECT_EQ(window->windowTitle(), "二维码");
    EXPECT_EQ(window->pbPreview->size(), QSize(209, 209));
    // Item 0 is the automatic entry, and each of versions 1 to 40 sits at the index of its own
    // number.
    ASSERT_EQ(window->cbbVersion->count(), 41);
    EXPECT_EQ(window->cbbVersion->currentText(), "自动");
    EXPECT_EQ(window->cbbVersion->itemText(40), "40");
    EXPECT_EQ(window->cbbErrorCorrectionLevel->currentText(), "L ~7%");
    EXPECT_EQ(window->cbbErrorCorrectionLevel->itemText(3), "H ~30%");
    EXPECT_EQ(window->btn_Gen->text(), "生成矢量");
    EXPECT_EQ(window->pgc1->currentIndex(), 0);
    EXPECT_EQ(window->pgc1->tabText(0), "电子名片");
    EXPECT_EQ(window->pgc1->tabText(1), "WIFI");
    EXPECT_EQ(window->pgc1->tabText(2), "自助文本");
    // The payload box is shown but cannot be edited.
    EXPECT_FALSE(window->mmo_RealText->isEnabled());
    EXPECT_EQ(window->cbb_WIFIType->itemText(1), "WEB");
    EXPECT_EQ(window->btn_Cap->text(), "截图识别文本");
    EXPECT_EQ(window->CodeText(), "by ormel");
    const ZXing::Result r = readQr(preview());
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(decodedBytes(r), "by ormel");
}

TEST_F(QrcodeTest, ThePreviewFillsTheBoxQuietZoneIncluded) {
    ASSERT_TRUE(open());
    const QImage image = preview();
    // 29 columns for the default "by ormel" at L: version 1 plus the margin.
    const int n = window->QRCode().Columns();
    ASSERT_EQ(n, 29);
    const QColor face = window->palette().color(QPalette::Window);
    EXPECT_EQ(image.pixelColor(0, 0), face);
    // Module (4, 4) is the finder's corner: it starts at 4 × 209 / 29.
    const int at = (4 * 209 + 28) / 29 + 1;
    // (4 × 209 + 28) / 29 is the ceiling of 28.83, which is 29, so at = 30, one pixel inside
    // module 4. Pixel 27 falls in module 3, the margin's last, which is painted in the window's
    // face colour rather than white.
    EXPECT_EQ(image.pixelColor(at, at), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(at - 3, at - 3), face);
    EXPECT_EQ(image.pixelColor(208, 208), face);
}

TEST(QrcodePayloadTest, BusinessCards) {
    using C = TfQrcode::TCard;
    // An empty card gives an empty payload, not an empty vCard.
    EXPECT_EQ(TfQrcode::CardText(C{}), "");
    C number;
    number.Number = "12345";
    EXPECT_EQ(TfQrcode::CardText(number), "BEGIN:VCARD\r\nTEL;CELL:12345\r\nEND:VCARD\r\n");
    // The initialiser order differs from the output order: fields are always written FN, TITLE,
    // URL, TEL;CELL, X-QQ, EMAIL, ORG, ADD;WORK.
    const C all{"张三", "138", "经理", "10001", "a@b.c", "http://x.cn", "公司", "路 1 号"};
    EXPECT_EQ(TfQrcode::CardText(all), "BEGIN:VCARD\r\nFN:张三\r\nTITLE:经理\r\nURL:http://x.cn\r\n"
                                       "TEL;CELL:138\r\nX-QQ:10001\r\nEMAIL:a@b.c\r\nORG:公司\r\n"
                                       "ADD;WORK:路 1 号\r\nEND:VCARD\r\n");
    C space;
    space.Company = " ";
    // A field holding only a space is not trimmed; it is written.
    EXPECT_EQ(TfQrcode::CardText(space), "BEGIN:VCARD\r\nORG: \r\nEND:VCARD\r\n");
}

TEST(QrcodePayloadTest, WifiLogins) {
    struct Case {
        QString name, password;
        int type;
        QString payload;
    } cases[] = {
        {"home", "secret", 0, "WIFI:\r\nS:home;\r\nT:WPA;\r\nP:secret;\r\n"},
        {"home", "secret", 1, "WIFI:\r\nS:home;\r\nT:WEP;\r\nP:secret;\r\n"},
        {"home", "", 2, "WIFI:\r\nS:home;\r\nT:nopass;\r\n"},
        {"", "", 0, "WIFI:\r\nS:;\r\nT:WPA;\r\nP:;\r\n"},
        {"a;b", "p:\"q\"\\,", 0, "WIFI:\r\nS:a\\;b;\r\nT:WPA;\r\nP:p\\:\\\"q\\\"\\\\\\,;\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfQrcode::WifiText(c.name, c.password, c.type), c.payload);
}

TEST_F(QrcodeTest, TheBoxesBuildTheirPayloadsAndTheLastEditedTabWins) {
    ASSERT_TRUE(open());
    window->edt_CardNumber->setText("12345");
    EXPECT_EQ(window->CodeText(), "BEGIN:VCARD\r\nTEL;CELL:12345\r\nEND:VCARD\r\n");
    // The payload box shows line feeds only and drops the final break.
    EXPECT_EQ(window->mmo_RealText->toPlainText(), "BEGIN:VCARD\nTEL;CELL:12345\nEND:VCARD");
    window->edtWIFIName->setText("net");
    window->edtWIFIPwd->setText("pw");
    EXPECT_EQ(window->CodeText(), "WIFI:\r\nS:net;\r\nT:WPA;\r\nP:pw;\r\n");
    window->pgc1->setCurrentIndex(0);
    // Switching the tab is not an edit, so the Wi-Fi payload stays.
    EXPECT_EQ(window->CodeText(), "WIFI:\r\nS:net;\r\nT:WPA;\r\nP:pw;\r\n");
    window->cbb_WIFIType->setCurrentIndex(2);
    // Choosing the open type disables and empties the password. Going back to WPA leaves it empty,
    // giving P:;.
    EXPECT_FALSE(window->edtWIFIPwd->isEnabled());
    EXPECT_EQ(window->edtWIFIPwd->text(), "");
    EXPECT_EQ(window->CodeText(), "WIFI:\r\nS:net;\r\nT:nopass;\r\n");
    window->cbb_WIFIType->setCurrentIndex(0);
    EXPECT_TRUE(window->edtWIFIPwd->isEnabled());
    EXPECT_EQ(window->CodeText(), "WIFI:\r\nS:net;\r\nT:WPA;\r\nP:;\r\n");
    window->edt_CardName->setText("李");
    // Editing a card box makes the card payload current again. The number typed earlier is still
    // there.
    EXPECT_EQ(window->CodeText(), "BEGIN:VCARD\r\nFN:李\r\nTEL;CELL:12345\r\nEND:VCARD\r\n");
    window->edt_CardName->clear();
    window->edt_CardNumber->clear();
    // With every card box empty, the payload is empty although the card was last edited.
    EXPECT_EQ(window->CodeText(), "");
    EXPECT_EQ(window->mmo_RealText->toPlainText(), "");
    window->mmo_Self->setPlainText("12\n34\n");
    // Each line feed of the free-text box becomes CR LF, and a trailing break is kept.
    EXPECT_EQ(window->CodeText(), "12\r\n34\r\n");
    window->mmo_Self->setPlainText("12");
    EXPECT_EQ(window->CodeText(), "12");
    EXPECT_TRUE(dialogs.messages().empty());
}

// The cases run in turn on one window, so boxes keep what earlier cases typed. For example, "wifi
// WEB" still has password "p" from the case before it. The level is reset to L before each fill,
// then each level is chosen in turn, and every change re-encodes.
TEST_F(QrcodeTest, EveryPayloadReadsBackAtEveryLevelInItsMode) {
    ASSERT_TRUE(open());
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case {
        const char* name;
        std::function<void(TfQrcode&)> fill;
        QByteArray bytes;
        int mode; // the mode indicator: 1 numeric, 2 alphanumeric, 4 byte
    } cases[] = {
        {"card, 电话 only", [](TfQrcode& w) { w.edt_CardNumber->setText("12345"); },
         "BEGIN:VCARD\r\nTEL;CELL:12345\r\nEND:VCARD\r\n", 4},
        {"card, every box",
         [](TfQrcode& w) {
             // Numbering the boxes v1 to v8 in declaration order shows where each box lands in the
             // fixed field order.
             int i = 0;
             for (QLineEdit* e :
                  {w.edt_CardName, w.edt_CardNumber, w.edt_CardPosition, w.edt_CardQQ,
                   w.edt_CardEmail, w.edt_CardWeb, w.edt_CardCompany, w.edt_CardAdd})
                 e->setText(QString("v%1").arg(++i));
         },
         "BEGIN:VCARD\r\nFN:v1\r\nTITLE:v3\r\nURL:v6\r\nTEL;CELL:v2\r\nX-QQ:v4\r\nEMAIL:v5\r\n"
         "ORG:v7\r\nADD;WORK:v8\r\nEND:VCARD\r\n",
         4},
        {"card emptied",
         [](TfQrcode& w) {
             for (QLineEdit* e :
                  {w.edt_CardName, w.edt_CardNumber, w.edt_CardPosition, w.edt_CardQQ,
                   w.edt_CardEmail, w.edt_CardWeb, w.edt_CardCompany, w.edt_CardAdd})
                 e->clear();
         },
         bom, 4},
        {"wifi WPA", [](TfQrcode& w) { w.edtWIFIName->setText("n;1"), w.edtWIFIPwd->setText("p"); },
         "WIFI:\r\nS:n\\;1;\r\nT:WPA;\r\nP:p;\r\n", 4},
        {"wifi WEB (the password stays)",
         [](TfQrcode& w) { w.edtWIFIName->setText("n"), w.cbb_WIFIType->setCurrentIndex(1); },
         "WIFI:\r\nS:n;\r\nT:WEP;\r\nP:p;\r\n", 4},
        {"wifi open",
         [](TfQrcode& w) { w.edtWIFIName->setText("n"), w.cbb_WIFIType->setCurrentIndex(2); },
         "WIFI:\r\nS:n;\r\nT:nopass;\r\n", 4},
        {"digits", [](TfQrcode& w) { w.mmo_Self->setPlainText("0123456789"); }, "0123456789", 1},
        {"upper case", [](TfQrcode& w) { w.mmo_Self->setPlainText("QR CODE 42"); }, "QR CODE 42",
         2},
        {"lower case", [](TfQrcode& w) { w.mmo_Self->setPlainText("qr code"); }, "qr code", 4},
        {"chinese", [](TfQrcode& w) { w.mmo_Self->setPlainText("二维码"); },
         bom + QStringLiteral("二维码").toUtf8(), 4},
    };
    const char* levels[] = {"L", "M", "Q", "H"};
    for (const Case& c : cases) {
        window->cbbErrorCorrectionLevel->setCurrentIndex(0);
        c.fill(*window);
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(std::string(c.name) + " at " + levels[level]);
            window->cbbErrorCorrectionLevel->setCurrentIndex(level);
            const ZXing::Result r = readQr(matrixImage(window->QRCode().Matrix()));
            ASSERT_TRUE(r.isValid());
            EXPECT_EQ(decodedBytes(r), c.bytes);
            EXPECT_FALSE(r.hasECI());
            EXPECT_EQ(levelOf(r), levels[level]);
            EXPECT_EQ(firstModeIndicator(r), c.mode);
        }
        // The small ones read from the preview too.
        const ZXing::Result shown = readQr(preview());
        // Only symbols up to 41 columns (version 4) are read from the 209-pixel preview. At 41
        // columns a module is about 5.1 pixels.
        if (window->QRCode().Columns() <= 41) {
            ASSERT_TRUE(shown.isValid()) << c.name;
            EXPECT_EQ(decodedBytes(shown), c.bytes);
        }
    }
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(QrcodeTest, GenerateWithoutADocumentRefusesAndWritesNothing) {
    ASSERT_TRUE(open());
    // The file is removed first, so that the later existence check shows whether this click wrote
    // it.
    QFile::remove(TfQrcode::SvgFileName());
    window->btn_Gen->click();
    ASSERT_EQ(messageTexts(), QStringList{"没有文档被打开！"});
    EXPECT_EQ(dialogs.messages()[0].caption, "错误");
    EXPECT_FALSE(QFile::exists(TfQrcode::SvgFileName()));
}

// The one group a "生成矢量" placed, rendered on white at 96 dpi.
ZXing::Result readPlaced(const Page& page) {
    // The page is rendered at 96 dots per inch on both axes, on a white background, so the code
    // has light surroundings.
    host::render::RenderOptions options;
    options.background = host::render::Background::White;
    return readQr(host::render::renderImage(page, 96, 96, options));
}

// The generated symbol becomes one group of one child per dark module. The group is selected and
// centred on the page.
TEST_F(QrcodeTest, GeneratePlacesOneCentredGroupThatReads) {
    const auto doc = host.newDocument(u"码");
    ASSERT_TRUE(open());
    window->mmo_Self->setPlainText("二维码 by ormel");
    window->cbbErrorCorrectionLevel->setCurrentIndex(2);
    window->btn_Gen->click();
    EXPECT_TRUE(dialogs.messages().empty()) << messageTexts().join("; ").toStdString();
    // Generating leaves no SVG file behind.
    EXPECT_FALSE(QFile::exists(TfQrcode::SvgFileName()));
    const Drawing d = host.drawing(doc);
    const Page& page = d.pages[0];
    ASSERT_EQ(page.layers[0].shapes.size(), 1u);
    const Shape& code = page.layers[0].shapes[0];
    ASSERT_EQ(code.type, com::ShapeGroup);
    EXPECT_EQ(d.selection, std::vector<Id>{code.id});
    int dark = 0;
    for (bool b : window->QRCode().Matrix().dark)
        dark += b;
    EXPECT_EQ(code.children.size(), size_t(dark));
    // 5 CSS pixels a module; the dark modules span the symbol.
    const auto box = bounds(code);
    ASSERT_TRUE(box);
    // Light margins carry no shapes, so the dark extent spans Columns − 8 modules. For example, 29
    // columns give 21 × 5 = 105 CSS pixels, and 105 × 25.4 / 96 = 27.78 millimetres.
    const double side = (window->QRCode().Columns() - 8) * 5 * 25.4 / 96;
    EXPECT_NEAR(box->width, side, 1e-6);
    EXPECT_NEAR(box->height, side, 1e-6);
    EXPECT_NEAR(box->x + box->width / 2, page.x + page.width / 2, 1e-6);
    EXPECT_NEAR(box->y + box->height / 2, page.y + page.height / 2, 1e-6);
    const ZXing::Result r = readPlaced(page);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(decodedBytes(r),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("二维码 by ormel").toUtf8());
    // Not mirrored and orientation 0: the code is placed upright and unflipped.
    EXPECT_FALSE(r.isMirrored());
    EXPECT_EQ(r.orientation(), 0);
    EXPECT_EQ(levelOf(r), "Q");
}

TEST_F(QrcodeTest, BeforeAnyEditGeneratePlacesByOrmel) {
    // A document with the default name is enough; no text or level is chosen before generating.
    const auto doc = host.newDocument();
    ASSERT_TRUE(open());
    window->btn_Gen->click();
    const Drawing d = host.drawing(doc);
    ASSERT_EQ(d.pages[0].layers[0].shapes.size(), 1u);
    EXPECT_EQ(decodedBytes(readPlaced(d.pages[0])), "by ormel");
}

TEST_F(QrcodeTest, TooLongShowsTheBoxKeepsTheLastSymbolAndTheText) {
    const auto doc = host.newDocument();
    ASSERT_TRUE(open());
    window->cbbErrorCorrectionLevel->setCurrentIndex(3);
    const qr::TQRMatrix last = window->QRCode().Matrix();
    const QString big(2000, QLatin1Char('a'));
    window->mmo_Self->setPlainText(big);
    // The encoder's exception text is shown in an error box. The level stays H, where the text
    // does not fit.
    ASSERT_EQ(messageTexts(), QStringList{"Trying to store too many bytes"});
    EXPECT_EQ(dialogs.messages()[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(window->QRCode().Matrix(), last);
    EXPECT_EQ(window->QRCode().Data(), big);
    EXPECT_EQ(decodedBytes(readQr(preview())), "by ormel") << "the preview shows the last symbol";
    // Generating after the failure places the last good symbol, not the failed text.
    window->btn_Gen->click();
    EXPECT_EQ(decodedBytes(readPlaced(host.drawing(doc).pages[0])), "by ormel");
    // Switching to L encodes the stored text, and it fits there. No second box appears, and the
    // symbol reads back as the 2000 bytes.
    window->cbbErrorCorrectionLevel->setCurrentIndex(0);
    EXPECT_EQ(messageTexts().size(), 1);
    EXPECT_EQ(decodedBytes(readQr(matrixImage(window->QRCode().Matrix(), 3))), big.toLatin1());
}

} // namespace
} // namespace mosvik::test
