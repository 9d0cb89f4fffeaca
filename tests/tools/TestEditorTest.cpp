// The stand-in editors, started the way the plug-in starts an editor: on a
// PSD whose path holds a space, detached, and waited for through their log.
#include "platform/Shell.h"
#include "tests/host/ImageFacts.h"

#include <Magick++.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <vector>

namespace {

using mosvik::host::test::decodeImage;
using mosvik::host::test::readImageFacts;
using mosvik::platform::lastWriteTimeUtc;
using mosvik::platform::shellOpen;

// A 3 × 1 RGBA picture (opaque red, opaque blue-grey, transparent) with one
// layer of the same pixels, as a layered PSD. Half-transparent colours do
// not survive Magick's PSD composite exactly, so there are none.
void writeInput(const QString& path) {
    Magick::InitializeMagick(nullptr);
    Magick::Image composite(Magick::Geometry(3, 1), Magick::Color("transparent"));
    composite.matte(true);
    composite.pixelColor(0, 0, Magick::Color("#ff0000"));
    composite.pixelColor(1, 0, Magick::Color("#0a64c8"));
    std::vector<Magick::Image> images{composite, composite};
    images[1].label("layer");
    for (auto& image : images) {
        image.magick("PSD");
        image.depth(8);
    }
    Magick::writeImages(images.begin(), images.end(), QFile::encodeName(path).toStdString(), true);
}

QStringList waitForLog(const QString& log, int count) {
    QElapsedTimer timer;
    timer.start();
    QStringList lines;
    do {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        if (lines.size() >= count)
            break;
        QThread::msleep(20);
    } while (timer.elapsed() < 20000);
    return lines;
}

TEST(TestEditors, InvertResizeOrLeaveThePictureAndLogTheirRun) {
    struct Case {
        const char* program;
        bool saves;
        int width, height;
        std::string colour;
        QRgb left, middle; // the opaque pixels of an RGB result
    };
    const Case cases[] = {
        {MOSVIK_TEST_EDITOR_INVERT, true, 3, 1, "rgb", qRgb(0, 255, 255), qRgb(245, 155, 55)},
        {MOSVIK_TEST_EDITOR_RESIZE, true, 6, 2, "gray", 0, 0},
        {MOSVIK_TEST_EDITOR_NOSAVE, false, 3, 1, "rgb", qRgb(255, 0, 0), qRgb(10, 100, 200)},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("editors.log");
    qputenv("MOSVIK_TEST_EDITOR_LOG", QFile::encodeName(log));
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const QString psd = dir.filePath("hand off.psd");
        QFile::remove(psd);
        writeInput(psd);
        QFile in(psd);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray before = in.readAll();
        in.close();
        const auto written = lastWriteTimeUtc(psd);
        const QDateTime started = QDateTime::currentDateTimeUtc();

        const auto result = shellOpen(c.program, '"' + psd + '"', QString());
        ASSERT_TRUE(result.started) << result.error.toStdString();
        const QStringList lines = waitForLog(log, ++runs);
        ASSERT_EQ(lines.size(), runs);
        EXPECT_EQ(lines.last(), QString(c.program).section('/', -1) + ' ' + psd);

        const auto facts = readImageFacts(psd);
        EXPECT_EQ(facts.format, "PSD");
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.colour, c.colour);
        EXPECT_TRUE(facts.alpha);
        EXPECT_EQ(facts.layers, 1);
        const QImage image = decodeImage(psd);
        if (c.saves) {
            EXPECT_GT(*lastWriteTimeUtc(psd), started);
        } else {
            EXPECT_EQ(lastWriteTimeUtc(psd), written);
            QFile out(psd);
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_EQ(out.readAll(), before);
        }
        if (c.colour == "gray") {
            // The inverted red is a light gray (red itself a dark one); the
            // transparent pixel stays transparent, give or take the filter.
            const QRgb p = image.pixel(0, 0);
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << std::hex << p;
            EXPECT_GT(qGray(p), 150);
            EXPECT_EQ(qAlpha(p), 255);
            EXPECT_EQ(image.pixel(0, 1), p);
            EXPECT_LT(qAlpha(image.pixel(5, 0)), 64);
        } else {
            EXPECT_EQ(image.pixel(0, 0), c.left);
            EXPECT_EQ(image.pixel(1, 0), c.middle);
            EXPECT_EQ(qAlpha(image.pixel(2, 0)), 0);
        }
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.psd.*"}, QDir::Files).isEmpty())
        << "a temporary file was left";
}

} // namespace
