/*
 * Builds a small SVG document as a list of text lines that are joined with CR LF and saved as
 * Latin-1 bytes. The calls must come in order: AddHeader, then AddTag (which opens the rotated
 * group), then AddRec for each shape, then AddEnd to close the group and the svg element.
 * QRCodeToSVG follows that order for a module matrix.
 */
#include "SVGImage.h"

#include <QFile>

#include <cmath>
#include <stdexcept>

namespace mosvik::qr {

// Each component is its byte divided by 255: 0x80FF0000 gives R 1, G 0, B 0 and A about 0.502.
TSVGColor TSVGColor::FromARGB(uint32_t argb) {
    auto byte = [argb](int shift) {
        return double((argb >> shift) & 0xFFu) / 255.0;
    };
    return TSVGColor{byte(16), byte(8), byte(0), byte(24)};
}

QString TSVGImage::ColorText(const TSVGColor& c) {
    // Each component is scaled back to 0..255 and written without decimals: {1,1,1} gives
    // "255,255,255".
    return QString::asprintf("%.0f,%.0f,%.0f", c.R * 255, c.G * 255, c.B * 255);
}

QString TSVGImage::StyleText(const TSVGColor& c) {
    // The alpha is written the way the readers of this file have always
    // seen it: divided by 255 and rounded to hundreds, which leaves 0.
    const double alpha = std::round(c.A / 255 / 100) * 100;
    return QString::asprintf(
        "style=\"background-color:rgb(%.0f,%.0f,%.0f);background-color:rgba(%.0f);\"", c.R * 255,
        c.G * 255, c.B * 255, alpha == 0 ? 0.0 : alpha);
}

void TSVGImage::AddHeader() {
    fContent << QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>")
             << QStringLiteral("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                               "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">");
}

void TSVGImage::AddTag(int displaysizeX, int displaysizeY, int viewboxSizeX, int viewboxSizeY,
                       const TSVGColor& background, const TSVGColor& fill) {
    QString tag = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"") +
                  QString::asprintf(" version=\"1.2\" baseProfile=\"tiny\" viewBox=\"0 0 %d %d\"",
                                    viewboxSizeX, viewboxSizeY) +
                  QStringLiteral(" viewport-fill=\"rgb(") + ColorText(background) +
                  QStringLiteral(")\" viewport-fill-opacity=\"1\" fill=\"rgb(") + ColorText(fill) +
                  QStringLiteral(")\" fill-opacity=\"1\" ") + StyleText(background);
    // width and height are written only when both are positive; QRCodeToSVG passes 0, so only the
    // view box sizes the drawing.
    if (displaysizeX > 0 && displaysizeY > 0)
        tag += QString::asprintf(" width=\"%d\" height=\"%d\"", displaysizeX, displaysizeY);
    tag += QLatin1Char('>');
    // The group opened here stays open until AddEnd closes it.
    fContent << tag << QStringLiteral("<g transform=\"rotate(90)\">");
}

void TSVGImage::AddRec(int posX, int posY, int width, int height) {
    fContent << QString::asprintf("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>", posX,
                                  posY, width, height);
}

void TSVGImage::AddEnd() {
    fContent << QStringLiteral("</g>") << QStringLiteral("</svg>");
}

QString TSVGImage::Content() const {
    QString text;
    for (const QString& line : fContent)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TSVGImage::SaveToFile(const QString& AFileName) const {
    QFile file(AFileName);
    // Latin-1 keeps one byte per character.
    const QByteArray bytes = Content().toLatin1();
    // A failed open, a short write or a failed flush all throw with the file name and Qt's error
    // text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(QStringLiteral("无法写入文件“%1”：%2")
                                     .arg(AFileName, file.errorString())
                                     .toStdString());
}

std::unique_ptr<TSVGImage> QRCodeToSVG(const TQRMatrix& matrix) {
    auto svg = std::make_unique<TSVGImage>();
    svg->AddHeader();
    // White viewport and black fill; the alpha of 0 in both colours only reaches StyleText.
    svg->AddTag(0, 0, 250, 250, TSVGColor{1, 1, 1, 0}, TSVGColor{0, 0, 0, 0});
    const int n = matrix.side;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (matrix.IsBlack(r, c))
                svg->AddRec(5 * r, 5 * (n - c), 5, 5);
    svg->AddEnd();
    return svg;
}

} // namespace mosvik::qr
