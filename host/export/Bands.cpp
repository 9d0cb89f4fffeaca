/*
 * Renders an export job into horizontal bands of one reused premultiplied ARGB image and turns
 * band rows into the byte layouts file writers need. BandRenderer picks a band height and draws
 * each band by shifting the page target up. forEachBand hands the bands to a callback top-down or
 * bottom-up, and the callback must use each image before the next band overwrites it. OutputFile
 * keeps its first write error until check or commit, and memoryBudget sizes work by physical
 * memory.
 */
#include "Bands.h"

#include "host/color/ColorManagement.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace mosvik::host::bitmap::detail {

namespace {

// Big enough that the renderer's walk over the shapes, repeated per band,
// costs little; small enough to stay far below the whole bitmap.
constexpr size_t bandBytes = size_t(4) << 20;

// An explicit bandRows is used up to the image height. Otherwise it takes as many 4-byte-a-pixel
// rows as fit in 4 MiB, at least one. For example, width 2000 gives 8000 bytes a row and 524 rows,
// capped by the height.
int rowsFor(const Job& job) {
    if (job.bandRows > 0)
        return std::min(job.bandRows, job.size.height());
    const size_t rowBytes = static_cast<size_t>(job.size.width()) * 4;
    const size_t rows = std::max<size_t>(1, bandBytes / rowBytes);
    return static_cast<int>(std::min<size_t>(rows, static_cast<size_t>(job.size.height())));
}

} // namespace

BandRenderer::BandRenderer(const Job& job, render::Background background,
                           std::optional<std::vector<model::Id>> layers)
    : job_(job), rows_(rowsFor(job)),
      band_(job.size.width(), rows_, QImage::Format_ARGB32_Premultiplied) {
    // A null image means the band could not be allocated.
    if (band_.isNull())
        throw ExportError("not enough memory for a band of " + std::to_string(job.size.width()) +
                          " x " + std::to_string(rows_) + " pixels");
    options_.area = job.area;
    options_.antialiasing = job.options.antiAliasing != 0;
    options_.background = background;
    options_.layers = std::move(layers);
    options_.shapes = job.shapes;
}

const QImage& BandRenderer::render(int top, int count) {
    band_.fill(Qt::transparent);
    QPainter painter(&band_);
    // The clip limits drawing to the band's `count` rows, so in a last, shorter band the rows
    // below stay transparent.
    painter.setClipRect(QRect(0, 0, band_.width(), count));
    // The whole image's rectangle, moved up so that row `top` is the band's
    // first: the renderer draws only what falls on the band.
    options_.target = QRectF(0, -top, job_.size.width(), job_.size.height());
    render::renderPage(painter, job_.page, options_);
    painter.end();
    return band_;
}

void BandRenderer::forEachBand(Order order,
                               const std::function<void(const QImage&, int, int)>& band) {
    const int height = job_.size.height();
    if (order == Order::TopFirst) {
        for (int top = 0; top < height; top += rows_) {
            const int count = std::min(rows_, height - top);
            band(render(top, count), top, count);
        }
    } else {
        // Bottom-up starts at the last row, so the short band, if any, is the top one. For
        // example, height 10 with 4 rows gives bands 6–9, 2–5, then 0–1.
        for (int bottom = height; bottom > 0; bottom -= rows_) {
            const int count = std::min(rows_, bottom);
            band(render(bottom - count, count), bottom - count, count);
        }
    }
}

void rowToRgb(const uint32_t* src, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x, dst += 3) {
        const uint32_t p = src[x];
        dst[0] = static_cast<uint8_t>(qRed(p));
        dst[1] = static_cast<uint8_t>(qGreen(p));
        dst[2] = static_cast<uint8_t>(qBlue(p));
    }
}

void rowToBgr(const uint32_t* src, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x, dst += 3) {
        const uint32_t p = src[x];
        dst[0] = static_cast<uint8_t>(qBlue(p));
        dst[1] = static_cast<uint8_t>(qGreen(p));
        dst[2] = static_cast<uint8_t>(qRed(p));
    }
}

// Unpremultiplies first, so the colour channels are straight values beside their alpha.
void rowToRgba(const uint32_t* src, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x, dst += 4) {
        const QRgb p = qUnpremultiply(src[x]);
        dst[0] = static_cast<uint8_t>(qRed(p));
        dst[1] = static_cast<uint8_t>(qGreen(p));
        dst[2] = static_cast<uint8_t>(qBlue(p));
        dst[3] = static_cast<uint8_t>(qAlpha(p));
    }
}

void rowToGray(const uint32_t* src, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x)
        dst[x] = static_cast<uint8_t>(qGray(src[x]));
}

void rowToGrayAlpha(const uint32_t* src, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x, dst += 2) {
        const QRgb p = qUnpremultiply(src[x]);
        dst[0] = static_cast<uint8_t>(qGray(p));
        dst[1] = static_cast<uint8_t>(qAlpha(p));
    }
}

// Thresholds at half gray: 128 and above becomes 255, anything else becomes 0.
void rowToBlackWhite(const uint32_t* src, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x)
        dst[x] = qGray(src[x]) >= 128 ? 255 : 0;
}

// After separation each ink byte is inverted, so 0 (no ink) becomes 255.
void rowToCmykInverted(const uint32_t* src, int width, uint8_t* dst) {
    // An opaque row: premultiplied and straight values are the same.
    const size_t bytes = 4 * static_cast<size_t>(width);
    color::screenToCMYK(reinterpret_cast<const QRgb*>(src), static_cast<size_t>(width), dst);
    for (size_t i = 0; i < bytes; ++i)
        dst[i] = static_cast<uint8_t>(255 - dst[i]);
}

// Rounds the row's bits up to whole bytes. Width 10 takes 2 bytes at 1 bit and 5 bytes at 4 bits.
size_t packedRowBytes(int width, int bits) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
}

// Packs pixels left to right with the first pixel in the high bits. The memset is needed because
// pixels are ORed in, and each src value must already fit in `bits`. For example, at 2 bits pixel
// 0 shifts by 6 and pixel 3 by 0.
void packBits(const uint8_t* src, int width, int bits, uint8_t* dst) {
    if (bits == 8) {
        std::memcpy(dst, src, static_cast<size_t>(width));
        return;
    }
    std::memset(dst, 0, packedRowBytes(width, bits));
    const int perByte = 8 / bits;
    for (int x = 0; x < width; ++x) {
        const int shift = 8 - bits * (x % perByte + 1);
        dst[x / perByte] |= static_cast<uint8_t>(src[x] << shift);
    }
}

// Checks the folder and the name first, so the error names the cause rather than giving a bare
// open failure.
OutputFile::OutputFile(const QString& fileName) : file_(fileName) {
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists())
        throw ExportError("the folder \"" + info.absolutePath().toStdString() +
                          "\" does not exist");
    if (info.isDir())
        throw ExportError("a folder has that name");
    if (!file_.open(QIODevice::WriteOnly))
        throw ExportError(file_.errorString().toStdString());
}

// A short write counts as a failure. Once one fails, later writes and seeks do nothing and the
// first error text is kept for check or commit to throw.
void OutputFile::write(const void* data, size_t size) {
    if (failed() || size == 0)
        return;
    const qint64 n = file_.write(static_cast<const char*>(data), static_cast<qint64>(size));
    if (n != static_cast<qint64>(size))
        error_ = file_.errorString();
}

void OutputFile::check() const {
    if (failed())
        throw ExportError(error_.toStdString());
}

void OutputFile::seek(qint64 position) {
    if (!failed() && !file_.seek(position))
        error_ = file_.errorString();
}

// A kept write error is thrown before the file is committed.
void OutputFile::commit() {
    check();
    if (!file_.commit())
        throw ExportError(file_.errorString().toStdString());
}

// Half of physical memory; when sysconf cannot report it, 2 GiB.
size_t memoryBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return size_t(1) << 31;
    return static_cast<size_t>(pages) * static_cast<size_t>(pageSize) / 2;
}

} // namespace mosvik::host::bitmap::detail
