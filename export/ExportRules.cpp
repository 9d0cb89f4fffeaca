/*
 * Pure rules behind the image export: mapping a file-type index to a filter code and extension,
 * reading page lists, resolutions and scales typed by the user, sizing the output image and
 * checking it against memory, cutting a page into halves, and composing output file names. The
 * only state is the constant type table. ParsePageList builds on ReadLeadingInt through the range
 * and piece helpers. ComposeFileName expects a folder that already ends in a separator, which
 * FolderWithSeparator provides.
 */
#include "ExportRules.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace mosvik::exporting {

namespace {
// Pairs a filter code with the extension written for it; the position in FileTypes is the
// file-type index.
struct TFileType {
    int32_t filter;
    const char* extension;
};
constexpr TFileType FileTypes[] = {
    {774, ".jpg"}, {773, ".gif"}, {802, ".png"}, {769, ".bmp"}, {788, ".psd"},
};
constexpr int FileTypeCount = sizeof(FileTypes) / sizeof(FileTypes[0]);
} // namespace

// An index outside the table gets the first entry's code, 774, while FileExtension answers empty
// for the same index.
int32_t FilterCode(int fileTypeIndex) {
    if (fileTypeIndex < 0 || fileTypeIndex >= FileTypeCount)
        return 774;
    return FileTypes[fileTypeIndex].filter;
}

QString FileExtension(int fileTypeIndex) {
    if (fileTypeIndex < 0 || fileTypeIndex >= FileTypeCount)
        return QString();
    return QString::fromLatin1(FileTypes[fileTypeIndex].extension);
}

// Skips leading whitespace (space and codes 9 to 13), reads an optional sign, then digits up to
// the first other character; no digits give 0. "  -12abc" gives -12, "99999999999" gives INT32_MAX
// and "-99999999999" gives INT32_MIN.
int32_t ReadLeadingInt(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // One past INT32_MAX, so a negative number can reach INT32_MIN exactly; capping inside the
    // loop keeps value * 10 far from overflowing 64 bits.
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = std::min(limit, value * 10 + (text[i].unicode() - '0'));
        ++i;
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

namespace {
// Appends a..b; false when the list would grow past its limit.
bool appendRange(std::vector<int32_t>& pages, const QString& piece) {
    // Only the first two parts count: "3-5-9" reads 3 to 5, and anything after a part's digits is
    // ignored.
    const QStringList parts = piece.split('-');
    const int64_t a = ReadLeadingInt(parts.value(0));
    const int64_t b = ReadLeadingInt(parts.value(1));
    // A reversed range such as "5-3" adds nothing but is not an error.
    if (a > b)
        return true;
    // Counted in 64 bits: INT32_MIN to INT32_MAX holds 2^32 numbers, which would overflow an
    // int32.
    if (b - a + 1 > int64_t(MaxPageListLength) - int64_t(pages.size()))
        return false;
    for (int64_t n = a; n <= b; ++n)
        pages.push_back(static_cast<int32_t>(n));
    return true;
}
// A piece with a '-' is a range; any other piece adds one number, even past the document's last
// page.
bool appendPiece(std::vector<int32_t>& pages, const QString& piece) {
    if (piece.contains('-'))
        return appendRange(pages, piece);
    if (pages.size() >= size_t(MaxPageListLength))
        return false;
    pages.push_back(ReadLeadingInt(piece));
    return true;
}
} // namespace

// Takes comma-separated pieces, one range or one number: "1,3-5" gives 1, 3, 4, 5. Only a lone
// number is compared with pageCount, setting beyondLastPage instead of being added. When the list
// would pass MaxPageListLength, whatever was gathered is dropped and tooLong is set, so a caller
// never receives part of a list.
TPageList ParsePageList(const QString& text, int32_t pageCount) {
    TPageList result;
    if (text.isEmpty())
        return result;
    bool fits = true;
    if (text.contains(',')) {
        for (const QString& piece : text.split(',')) {
            fits = appendPiece(result.pages, piece);
            if (!fits)
                break;
        }
    } else if (text.contains('-')) {
        fits = appendRange(result.pages, text);
    } else {
        const int32_t n = ReadLeadingInt(text);
        if (n > pageCount)
            result.beyondLastPage = true;
        else
            result.pages.push_back(n);
    }
    if (!fits) {
        result.pages.clear();
        result.tooLong = true;
    }
    return result;
}

// Zero or one page gives "1"; five pages give "1-5".
QString PageFieldForDocument(int32_t pageCount) {
    if (pageCount < 2)
        return QStringLiteral("1");
    return QStringLiteral("1-%1").arg(pageCount);
}

// The suffix test ignores case under the system locale; then every lowercase ".cdr" is removed, so
// "plan.cdr" becomes "plan".
QString NameFromDocumentName(const QString& documentName) {
    QString name = documentName;
    if (QLocale::system().toLower(name).endsWith(QLatin1String(".cdr")))
        name.remove(QLatin1String(".cdr"), Qt::CaseSensitive);
    return name;
}

// Empty text means 72; otherwise the leading integer, so "300dpi" gives 300 and "abc" gives 0.
int32_t ParseResolution(const QString& text) {
    if (text.isEmpty())
        return 72;
    return ReadLeadingInt(text);
}

double ParseScale(const QString& text, const QLocale& locale) {
    if (text.isEmpty())
        return 1.0;
    // Group separators are refused: "1,000" in an English locale is unreadable and gives 1.0
    // instead of 1000, while "0,5" in a locale with a decimal comma gives 0.5.
    QLocale reading = locale;
    reading.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = reading.toDouble(text.trimmed(), &ok);
    // Unreadable, infinite or NaN input falls back to a scale of 1.0.
    if (!ok || !std::isfinite(value))
        return 1.0;
    return value;
}

double ParseScale(const QString& text) {
    return ParseScale(text, QLocale::system());
}

// Pixels along one side: the document extent, scaled, then converted from DocumentDpi to the
// output resolution; doubling the resolution doubles the side.
double ImageSide(double extent, double scale, int32_t resolution) {
    return extent * scale * (double(resolution) / DocumentDpi);
}

// Truncates toward zero (12.9 gives 12, -0.5 gives 0); NaN, infinity or a value outside int32
// gives no size.
std::optional<int32_t> TruncatedImageSide(double side) {
    if (!std::isfinite(side))
        return std::nullopt;
    const double t = std::trunc(side);
    if (t > double(std::numeric_limits<int32_t>::max()) ||
        t < double(std::numeric_limits<int32_t>::min()))
        return std::nullopt;
    return static_cast<int32_t>(t);
}

// Counts four bytes per pixel: 10000 by 10000 needs 400,000,000 bytes. A non-finite side never
// fits.
bool ImageFitsInMemory(double width, double height, double byteLimit) {
    if (!std::isfinite(width) || !std::isfinite(height))
        return false;
    if (width <= 0 || height <= 0)
        return true; // nothing to hold; the host judges such a size itself
    return width * height * 4.0 <= byteLimit;
}

// Half the physical memory the system reports: 16 GiB of RAM gives an 8 GiB limit.
double DefaultImageByteLimit() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 1024.0 * 1024 * 1024; // a machine that does not say: 1 GiB
    return double(pages) * double(pageSize) / 2.0;
}

// Returns two half-page areas. Horizontal: the half starting at the page's middle in y comes
// first, then the one at page.y. Vertical: the half at page.x first, then the one at the middle; a
// page {0, 0, 200, 100} gives {0, 0, 100, 100} and {100, 0, 100, 100}.
std::vector<TArea> HalfAreas(const TPageBox& page, bool horizontal) {
    TArea r{page.x, page.y, 0, 0};
    std::vector<TArea> halves;
    if (horizontal) {
        r.width = page.width;
        r.height = page.height / 2;
        // Measured from the page's own corner: a page that was moved off
        // the origin is still cut through its middle.
        r.y = page.y + page.height / 2;
        halves.push_back(r);
        r.y = page.y;
        halves.push_back(r);
    } else {
        r.width = page.width / 2;
        r.height = page.height;
        halves.push_back(r);
        r.x = page.x + page.width / 2;
        halves.push_back(r);
    }
    return halves;
}

// The size of one half from HalfAreas, with its origin at zero.
TArea HalfExtent(const TPageBox& page, bool horizontal) {
    if (horizontal)
        return {0, 0, page.width, page.height / 2};
    return {0, 0, page.width / 2, page.height};
}

// Joins the parts in order with no separators added, so folder must already end in '/'. A name of
// dots only, such as "..", becomes "_..".
QString ComposeFileName(const QString& folder, const QString& base, const QString& pageNamePart,
                        const QString& halfSuffix, const QString& numberPart,
                        const QString& extension) {
    QString fileName = base + pageNamePart + halfSuffix + numberPart + extension;
    // A file named "." or ".." would be a folder, not a file inside it.
    if (!fileName.isEmpty() && fileName.count('.') == fileName.size())
        fileName.prepend('_');
    return folder + fileName;
}

// Replaces '/', '\', control characters and DEL with '_': "a/b" gives "a_b".
QString SafeNamePart(const QString& name) {
    QString safe = name;
    for (QChar& c : safe) {
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = '_';
    }
    return safe;
}

// Adds '/' unless it is already there; empty text gives "/".
QString FolderWithSeparator(const QString& location) {
    if (location.endsWith('/'))
        return location;
    return location + '/';
}

} // namespace mosvik::exporting
