/*
 * Runs the QR window: it builds the controls, turns the edited tab's fields into one payload text
 * held in FCodeText, and hands that text, with the version and level lists, to the encoder that
 * FormCreate creates. RefreshCode runs every change as one encoder batch and then repaints the
 * preview, which scales the encoder's matrix into its box. "生成矢量" writes the same matrix as SVG to
 * a temporary file and imports it into the host document's active layer, and the capture button
 * passes the window to CaptureAndRead. Every handler is connected through guarded, so an error
 * thrown inside one is handled by the handler guard.
 */
#include "Qrcode.h"

#include "QrCapture.h"
#include "SVGImage.h"

#include "framework/Controls.h"
#include "framework/HandlerGuard.h"

#include "core/host/HostError.h"
#include "core/host/HostOps.h"
#include "platform/ShellFolders.h"

#include <QFile>
#include <QImage>
#include <QPainter>

namespace mosvik {

using namespace com;

namespace {

// The host's SVG import filter.
constexpr int32_t FilterSvg = 1345;
// Index of "未加密" in cbb_WIFIType; WifiText and cbb_WIFITypeChange both compare the list index
// against it.
constexpr int WifiTypeOpen = 2;

// Every line, the last included, ends in CR LF: {"A","B"} gives "A\r\nB\r\n", and an empty list
// gives an empty text.
QString joinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Readers of Wi-Fi codes split the fields at these characters; a name or
// password holding one would otherwise end its field early.
QString wifiEscaped(const QString& value) {
    // The backslash is escaped as well, so "a;b\c" becomes "a\;b\\c".
    static const QString special = QStringLiteral("\\;,:\"");
    QString out;
    for (QChar c : value) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

// With no OnPaint handler set, the box paints nothing at all.
void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    if (OnPaint)
        OnPaint(canvas);
}

// Only the controls are built here; the encoder is created in FormCreate, and until then
// RefreshCode returns at once.
TfQrcode::TfQrcode(QWidget* AOwner, IVGApplication* App) : TTBaseForm(AOwner, App) {
    setObjectName(QStringLiteral("fQrcode"));
    setWindowTitle(QStringLiteral("二维码"));
    SetClientSize(673, 471);
    BuildControls();
}

TfQrcode::~TfQrcode() = default;

// Controls sit at fixed pixel positions; the signals are connected only at the end, once every
// control they read exists.
void TfQrcode::BuildControls() {
    auto label = [](QWidget* parent, const QString& text, int x, int y) {
        auto* l = new QLabel(text, parent);
        // Moved 3 pixels down so a caption lines up with the 21-pixel edit beside it.
        l->move(x, y + 3);
        return l;
    };

    pbPreview = named(new TPaintBox(this), "pbPreview");
    pbPreview->setGeometry(8, 8, 209, 209);
    pbPreview->OnPaint = [this](QPainter& canvas) {
        pbPreviewPaint(canvas);
    };

    // Index 0 is "自动" and index v is version v, so RefreshCode passes currentIndex to SetVersion
    // unchanged.
    cbbVersion = named(new QComboBox(this), "cbbVersion");
    cbbVersion->addItem(QStringLiteral("自动"));
    for (int v = 1; v <= 40; ++v)
        cbbVersion->addItem(QString::number(v));
    cbbVersion->setGeometry(225, 8, 120, 22);
    cbbErrorCorrectionLevel = named(new QComboBox(this), "cbbErrorCorrectionLevel");
    // The order L, M, Q, H matches the encoder's levels 0..3, so CaptureAndRead can set a decoded
    // level as the index directly.
    cbbErrorCorrectionLevel->addItems({QStringLiteral("L ~7%"), QStringLiteral("M ~15%"),
                                       QStringLiteral("Q ~25%"), QStringLiteral("H ~30%")});
    cbbErrorCorrectionLevel->setGeometry(225, 40, 120, 22);

    btn_Gen = named(new QPushButton(QStringLiteral("生成矢量"), this), "btn_Gen");
    btn_Gen->setGeometry(582, 192, 83, 25);

    pgc1 = named(new QTabWidget(this), "pgc1");
    pgc1->setGeometry(8, 225, 657, 238);

    auto* card = named(new QWidget, "tsCard");
    auto edit = [&](QWidget* parent, const char* name, const QString& caption, int x, int y,
                    int w) {
        label(parent, caption, x, y);
        auto* e = named(new QLineEdit(parent), name);
        // The box starts 48 pixels right of its caption's x.
        e->setGeometry(x + 48, y, w, 21);
        return e;
    };
    edt_CardName = edit(card, "edt_CardName", QStringLiteral("姓名："), 8, 8, 150);
    edt_CardNumber = edit(card, "edt_CardNumber", QStringLiteral("电话："), 8, 36, 150);
    edt_CardPosition = edit(card, "edt_CardPosition", QStringLiteral("职务："), 8, 64, 150);
    edt_CardQQ = edit(card, "edt_CardQQ", QStringLiteral("QQ："), 8, 92, 150);
    edt_CardEmail = edit(card, "edt_CardEmail", QStringLiteral("邮箱："), 216, 8, 180);
    edt_CardWeb = edit(card, "edt_CardWeb", QStringLiteral("网址："), 216, 36, 180);
    edt_CardCompany = edit(card, "edt_CardCompany", QStringLiteral("单位："), 216, 64, 180);
    edt_CardAdd = edit(card, "edt_CardAdd", QStringLiteral("地址："), 216, 92, 180);
    label(card, QStringLiteral("真实内容："), 454, 8);
    mmo_RealText = named(new QPlainTextEdit(card), "mmo_RealText");
    mmo_RealText->setGeometry(454, 32, 190, 170);
    // Read-only view of the card payload, written only by BuildCardText.
    mmo_RealText->setEnabled(false);
    pgc1->addTab(card, QStringLiteral("电子名片"));

    auto* wifi = named(new QWidget, "tsWifi");
    edtWIFIName = edit(wifi, "edtWIFIName", QStringLiteral("账号："), 8, 8, 200);
    edtWIFIPwd = edit(wifi, "edtWIFIPwd", QStringLiteral("密码："), 8, 36, 200);
    label(wifi, QStringLiteral("加密类型"), 8, 64);
    cbb_WIFIType = named(new QComboBox(wifi), "cbb_WIFIType");
    cbb_WIFIType->addItems(
        {QStringLiteral("WPA/WPA2"), QStringLiteral("WEB"), QStringLiteral("未加密")});
    cbb_WIFIType->setGeometry(72, 64, 120, 22);
    pgc1->addTab(wifi, QStringLiteral("WIFI"));

    auto* self = named(new QWidget, "tsSelf");
    btn_Cap = named(new QPushButton(QStringLiteral("截图识别文本"), self), "btn_Cap");
    btn_Cap->setGeometry(8, 6, 110, 25);
    lblCapHint =
        named(new QLabel(QStringLiteral("代码缺陷，部分不能识别！！！"), self), "lblCapHint");
    lblCapHint->move(128, 11);
    mmo_Self = named(new QPlainTextEdit(self), "mmo_Self");
    mmo_Self->setGeometry(8, 38, 637, 166);
    pgc1->addTab(self, QStringLiteral("自助文本"));

    // All eight card boxes share one handler, which rebuilds the whole card from every box.
    for (QLineEdit* e : {edt_CardName, edt_CardNumber, edt_CardPosition, edt_CardQQ, edt_CardEmail,
                         edt_CardWeb, edt_CardCompany, edt_CardAdd})
        connect(e, &QLineEdit::textChanged, this, guarded(this, &TfQrcode::edt_CardNameChange));
    for (QLineEdit* e : {edtWIFIName, edtWIFIPwd})
        connect(e, &QLineEdit::textChanged, this, guarded(this, &TfQrcode::edtWIFINameChange));
    connect(cbb_WIFIType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            guarded(this, &TfQrcode::cbb_WIFITypeChange));
    // This also fires when CaptureAndRead sets the box's text, and that is how a code read from
    // the screen reaches FCodeText.
    connect(mmo_Self, &QPlainTextEdit::textChanged, this, guarded(this, &TfQrcode::mmo_SelfChange));
    connect(cbbVersion, qOverload<int>(&QComboBox::currentIndexChanged), this,
            guarded(this, &TfQrcode::cbbVersionChange));
    connect(cbbErrorCorrectionLevel, qOverload<int>(&QComboBox::currentIndexChanged), this,
            guarded(this, &TfQrcode::cbbErrorCorrectionLevelChange));
    connect(btn_Gen, &QPushButton::clicked, this, guarded(this, &TfQrcode::btn_GenClick));
    connect(btn_Cap, &QPushButton::clicked, this, guarded(this, &TfQrcode::btn_CapClick));
}

void TfQrcode::FormCreate() {
    mQRCode = std::make_unique<qr::TQREncoder>();
    pgc1->setCurrentIndex(0);
    // A fixed starting payload, so a symbol is shown before any box has been edited.
    FCodeText = QStringLiteral("by ormel");
    RefreshCode();
}

// Fields go out in a fixed order (name, title, URL, phone, QQ, email, org, address), not the
// struct's order, and empty ones are dropped. Only Name "Li" gives
// "BEGIN:VCARD\r\nFN:Li\r\nEND:VCARD\r\n". When every field is empty the result is an empty text,
// not an empty card.
QString TfQrcode::CardText(const TCard& card) {
    QStringList lines;
    auto add = [&](const char* format, const QString& value) {
        if (!value.isEmpty())
            lines << QString::fromLatin1(format) + value;
    };
    add("FN:", card.Name);
    add("TITLE:", card.Position);
    add("URL:", card.Web);
    add("TEL;CELL:", card.Number);
    add("X-QQ:", card.QQ);
    add("EMAIL:", card.Email);
    add("ORG:", card.Company);
    add("ADD;WORK:", card.Add);
    if (lines.isEmpty())
        return {};
    lines.prepend(QStringLiteral("BEGIN:VCARD"));
    lines << QStringLiteral("END:VCARD");
    return joinLines(lines);
}

QString TfQrcode::WifiText(const QString& name, const QString& password, int type) {
    // "WIFI:" stands alone on the first line and each field follows on its own line. For name
    // "Home", password "a;b" and type 0 the result is "WIFI:\r\nS:Home;\r\nT:WPA;\r\nP:a\;b;\r\n".
    QStringList lines{QStringLiteral("WIFI:"), QStringLiteral("S:%1;").arg(wifiEscaped(name))};
    if (type == WifiTypeOpen) {
        lines << QStringLiteral("T:nopass;");
    } else {
        // The list says "WEB"; readers know the protocol only as WEP.
        lines << (type == 1 ? QStringLiteral("T:WEP;") : QStringLiteral("T:WPA;"))
              << QStringLiteral("P:%1;").arg(wifiEscaped(password));
    }
    return joinLines(lines);
}

void TfQrcode::BuildCardText() {
    const QString text = CardText(
        {edt_CardName->text(), edt_CardNumber->text(), edt_CardPosition->text(), edt_CardQQ->text(),
         edt_CardEmail->text(), edt_CardWeb->text(), edt_CardCompany->text(), edt_CardAdd->text()});
    // The box shows the text with LF breaks only; FCodeText keeps the CR LF form.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Drops the final break, so the box does not end in an empty line.
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    mmo_RealText->setPlainText(shown);
    FCodeText = text;
    RefreshCode();
}

void TfQrcode::BuildWifiText() {
    FCodeText = WifiText(edtWIFIName->text(), edtWIFIPwd->text(), cbb_WIFIType->currentIndex());
    RefreshCode();
}

void TfQrcode::edt_CardNameChange() {
    BuildCardText();
}

void TfQrcode::edtWIFINameChange() {
    BuildWifiText();
}

void TfQrcode::cbb_WIFITypeChange() {
    // Clearing a non-empty password fires textChanged and so builds the payload once already; the
    // call at the end still covers an empty box and a switch between WPA and WEP.
    if (cbb_WIFIType->currentIndex() == WifiTypeOpen) {
        edtWIFIPwd->setEnabled(false);
        edtWIFIPwd->clear();
    } else {
        edtWIFIPwd->setEnabled(true);
    }
    BuildWifiText();
}

void TfQrcode::mmo_SelfChange() {
    // The box keeps bare line feeds; the payload has the CR LF a user on
    // the host's platform types.
    QString text = mmo_Self->toPlainText();
    // "a\nb" becomes "a\r\nb".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    FCodeText = text;
    RefreshCode();
}

// Both list handlers re-read both lists through RefreshCode.
void TfQrcode::cbbVersionChange() {
    RefreshCode();
}

void TfQrcode::cbbErrorCorrectionLevelChange() {
    RefreshCode();
}

// Setters only record values inside the batch, and EndUpdate encodes once. std::max turns a list's
// -1 (no current item) into 0. EndUpdate lowers the batch count before it encodes, so an encode
// that throws leaves no batch open. The catch repaints the preview with the last matrix built and
// then rethrows to the handler guard.
void TfQrcode::RefreshCode() {
    if (!mQRCode)
        return;
    try {
        mQRCode->BeginUpdate();
        mQRCode->SetData(FCodeText);
        mQRCode->SetVersion(std::max(0, cbbVersion->currentIndex()));
        mQRCode->SetLevel(std::max(0, cbbErrorCorrectionLevel->currentIndex()));
        mQRCode->EndUpdate(true);
    } catch (...) {
        pbPreview->update();
        throw;
    }
    pbPreview->update();
}

// The box is filled with the window colour, and light modules take that colour too, so the quiet
// zone blends into the window. One pixel per module is then stretched over the box: a side of 29
// (21 modules plus 4 on each side) gives about 7.2 pixels a module in the 209-pixel box.
void TfQrcode::pbPreviewPaint(QPainter& canvas) {
    const QColor face = palette().color(QPalette::Window);
    const QRect box = pbPreview->rect();
    canvas.fillRect(box, face);
    if (!mQRCode || mQRCode->Columns() == 0)
        return;
    const int n = mQRCode->Columns();
    QImage picture(n, n, QImage::Format_RGB32);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            picture.setPixel(c, r, mQRCode->IsBlack(r, c) ? qRgb(0, 0, 0) : face.rgb());
    // Pixel replication keeps the module edges sharp at any size.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(box, picture);
}

QString TfQrcode::SvgFileName() {
    // The temporary folder: always there, always the user's to write.
    return platform::tempFolder() + QStringLiteral("/tiiiii.svg");
}

// Returns early when the base form's precondition check fails. It then saves the matrix as SVG
// (throwing if the file cannot be written), takes the active document's active layer, imports the
// file with the host's SVG filter, finishes the import, and only then deletes the file.
void TfQrcode::btn_GenClick() {
    if (!CheckPrecondition(true, false))
        return;
    // Dereferences the encoder, which exists once FormCreate has run.
    const auto svg = qr::QRCodeToSVG(mQRCode->Matrix());
    const QString file = SvgFileName();
    svg->SaveToFile(file);
    auto doc = host_ops::activeDocument(FApp.get());
    ComPtr<IVGLayer> layer;
    check(doc, doc->get_ActiveLayer(layer.put()));
    layer = host_ops::required(std::move(layer), u"没有活动图层");
    ComPtr<IVGImportFilter> importing;
    const std::u16string name = file.toStdU16String();
    check(layer, layer->Import(name.c_str(), FilterSvg, nullptr, importing.put()));
    importing = host_ops::required(std::move(importing), u"无法导入");
    check(importing, importing->Finish());
    QFile::remove(file);
}

void TfQrcode::btn_CapClick() {
    CaptureAndRead(*this);
}

} // namespace mosvik
