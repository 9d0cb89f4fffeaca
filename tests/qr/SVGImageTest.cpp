// The SVG writer: its texts to the byte, on a small fixed matrix and on a
// version 1 code.
#include "qr/SVGImage.h"
#include "qr/QrEncoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mosvik::test {
namespace {

using qr::TSVGColor;
using qr::TSVGImage;

// Checks the SVG text from QRCodeToSVG and TSVGImage byte for byte. Head is the four opening
// lines, the same for a 3 × 3 and a 29 × 29 matrix: a 250 × 250 viewBox, white viewport, black
// fill and a rotated group. Each dark module then becomes a 5 × 5 rect at x = 5·row, y = 5·(side −
// column). The tests cover a hand-made matrix, the tag alone with sizes and colours, every module
// of a real code, and saving to disk.
const char* const Head =
    "<?xml version=\"1.0\" standalone=\"no\"?>\r\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\r\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" "
    "viewBox=\"0 0 250 250\" viewport-fill=\"rgb(255,255,255)\" viewport-fill-opacity=\"1\" "
    "fill=\"rgb(0,0,0)\" fill-opacity=\"1\" "
    "style=\"background-color:rgb(255,255,255);background-color:rgba(0);\">\r\n"
    "<g transform=\"rotate(90)\">\r\n";

TEST(SVGImageTest, AFixedMatrixGivesTheWholeDocument) {
    // 3 × 3, dark at (row, column) (0, 1), (1, 0), (2, 2).
    qr::TQRMatrix m{3, {false, true, false, true, false, false, false, false, true}};
    const auto svg = qr::QRCodeToSVG(m);
    // Rects come in row-major order: (0, 1) gives x 0, y 5·(3 − 1) = 10; (1, 0) gives 5, 15; (2,
    // 2) gives 10, 5.
    const QString expected = QString::fromLatin1(Head) +
                             "<rect x=\"0\" y=\"10\" width=\"5\" height=\"5\"/>\r\n"
                             "<rect x=\"5\" y=\"15\" width=\"5\" height=\"5\"/>\r\n"
                             "<rect x=\"10\" y=\"5\" width=\"5\" height=\"5\"/>\r\n"
                             "</g>\r\n</svg>\r\n";
    EXPECT_EQ(svg->Content(), expected);
}

TEST(SVGImageTest, TagWithDisplaySizeAndColourTexts) {
    TSVGImage svg;
    EXPECT_EQ(svg.Content(), "");
    // The alpha byte 0x80 does not reach the opacity attribute, which stays 1, and 0.5 of 255
    // comes out as 128.
    svg.AddTag(10, 20, 30, 40, TSVGColor::FromARGB(0x80FF8000), TSVGColor{0, 0.5, 1, 1});
    EXPECT_EQ(svg.Content(),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" "
              "viewBox=\"0 0 30 40\" viewport-fill=\"rgb(255,128,0)\" viewport-fill-opacity=\"1\" "
              "fill=\"rgb(0,128,255)\" fill-opacity=\"1\" "
              "style=\"background-color:rgb(255,128,0);background-color:rgba(0);\" width=\"10\" "
              "height=\"20\">\r\n<g transform=\"rotate(90)\">\r\n");
    TSVGImage onlyOne;
    // With height 0, neither width nor height is written, so the style attribute closes the tag.
    onlyOne.AddTag(10, 0, 30, 40, TSVGColor{}, TSVGColor{});
    EXPECT_TRUE(onlyOne.Content().contains("style=\"background-color:rgb(0,0,0);background-"
                                           "color:rgba(0);\">\r\n"));
}

TEST(SVGImageTest, AVersionOneCode) {
    qr::TQREncoder code;
    code.SetData(QStringLiteral("by ormel"));
    const qr::TQRMatrix& m = code.Matrix();
    // 21 modules of version 1 plus a 4-module border on each side.
    ASSERT_EQ(m.side, 29);
    int dark = 0;
    for (bool d : m.dark)
        dark += d;
    const QStringList lines = qr::QRCodeToSVG(m)->Content().split("\r\n");
    // Four head lines, one per dark module, the closing g and svg, and an empty piece after the
    // last CR LF.
    ASSERT_EQ(lines.size(), 6 + dark + 1); // the text ends in CR LF
    EXPECT_EQ(QString(Head), lines.mid(0, 4).join("\r\n") + "\r\n");
    // The first dark module in row order is the finder corner at (4, 4): x 20, y 5·(29 − 4) = 125.
    EXPECT_EQ(lines[4], "<rect x=\"20\" y=\"125\" width=\"5\" height=\"5\"/>");
    EXPECT_EQ(lines[lines.size() - 3], "</g>");
    EXPECT_EQ(lines[lines.size() - 2], "</svg>");
    EXPECT_EQ(lines.back(), "");
    int i = 4;
    for (int r = 0; r < 29; ++r)
        for (int c = 0; c < 29; ++c) {
            if (m.IsBlack(r, c)) {
                EXPECT_EQ(lines[i++], QString::asprintf("<rect x=\"%d\" y=\"%d\" width=\"5\" "
                                                        "height=\"5\"/>",
                                                        5 * r, 5 * (29 - c)));
            }
        }
    EXPECT_EQ(i, 4 + dark);
}

TEST(SVGImageTest, SavesAsciiWithoutMarkAndReplaces) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tiiiii.svg");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // A longer file already there must be cut short, not overwritten in part.
        old.write(QByteArray(5000, 'x'));
    }
    qr::TQRMatrix m{1, {true}};
    const auto svg = qr::QRCodeToSVG(m);
    svg->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds exactly the Latin-1 bytes of the text, so no byte order mark is written.
    EXPECT_EQ(file.readAll(), svg->Content().toLatin1());
    EXPECT_THROW(svg->SaveToFile(dir.filePath("no/such/folder/x.svg")), std::runtime_error);
}

} // namespace
} // namespace mosvik::test
