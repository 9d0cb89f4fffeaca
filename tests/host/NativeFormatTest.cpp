// The native drawing file: exact round trips, clear errors on bad files,
// atomic saves.
#include "Drawings.h"
#include "HostFixture.h"

#include "host/files/NativeFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace mosvik::host::test {
namespace {

using files::NativeFormatError;
using ::testing::HasSubstr;
using Json = nlohmann::json;

// An unreadable or missing file reads as an empty array, so a comparison fails instead of
// throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT returns only from this helper; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Only NativeFormatError is caught; any other exception escapes to the test. "(no error)" makes a
// call that should have failed show up clearly in the mismatch message.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const NativeFormatError& e) {
        return e.what();
    }
    return "(no error)";
}

// Each test gets its own temporary folder, removed with the fixture, and path() names a file
// inside it.
class NativeFormatTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(NativeFormatTest, EveryKindOfContentComesBackExactly) {
    const model::Drawing original = richDrawing();
    const QString file = path("rich.mvd");
    files::saveNative(original, file);
    const model::Drawing loaded = files::loadNative(file);
    EXPECT_EQ(loaded, original);
    // The file holds exactly what toNativeJson gives for the loaded drawing, so loading and saving
    // again would change no byte.
    EXPECT_EQ(files::toNativeJson(loaded), readAll(file).toStdString()) << "saving is stable";

    // Doubles keep every bit, at both ends of the range too.
    model::Drawing extremes = original;
    model::Shape& s = extremes.pages[0].layers[0].shapes[0];
    // The values cover a sum that is not exactly 0.3, a third, a subnormal, one step above 1, the
    // largest double and negative zero.
    for (double v : {0.1 + 0.2, 1.0 / 3, 1e-310, std::nextafter(1.0, 2.0),
                     std::numeric_limits<double>::max(), -0.0}) {
        s.x = v;
        const model::Drawing back = files::fromNativeJson(files::toNativeJson(extremes));
        EXPECT_EQ(back.pages[0].layers[0].shapes[0].x, v);
        // -0.0 equals 0.0 under ==, so its sign is checked on its own.
        EXPECT_EQ(std::signbit(back.pages[0].layers[0].shapes[0].x), std::signbit(v));
    }
}

TEST_F(NativeFormatTest, ADocumentSavesAndOpensThroughTheApplication) {
    Application app;
    const QString first = path("first.mvd");
    files::saveNative(richDrawing(), first);
    const DocumentId doc = app.openFile(first.toStdU16String());
    EXPECT_EQ(app.fileName(doc), first.toStdU16String());
    EXPECT_EQ(app.drawing(doc).pages.size(), 2u);

    // A non-ASCII name checks that the path survives the UTF-16 conversion; the document then
    // takes the new file and its last component as its name.
    const QString second = path("副本.mvd");
    app.saveDocument(doc, second.toStdU16String());
    EXPECT_EQ(files::loadNative(second), app.drawing(doc)) << "what is saved is the document";
    EXPECT_EQ(app.fileName(doc), second.toStdU16String());
    EXPECT_EQ(app.documentName(doc), u"副本.mvd");

    const size_t before = app.documents().size();
    EXPECT_THAT(errorOf([&] { app.openFile(path("missing.mvd").toStdU16String()); }),
                HasSubstr("cannot read"));
    // A failed open adds no document.
    EXPECT_EQ(app.documents().size(), before);
}

TEST_F(NativeFormatTest, AFileRecordsTheHostVersionItWasSavedAs) {
    const model::Drawing d = richDrawing();
    const QString file = path("versions.mvd");
    for (int v = files::oldestFileVersion; v <= files::latestFileVersion; ++v) {
        SCOPED_TRACE(v);
        files::saveNative(d, file, v);
        // The saved JSON carries the requested version in its top-level "fileVersion", and loading
        // reports the same number through the pointer.
        EXPECT_EQ(Json::parse(readAll(file).toStdString())["fileVersion"], v);
        int read = 0;
        EXPECT_EQ(files::loadNative(file, &read), d);
        EXPECT_EQ(read, v);
    }

    // Saved without one: the latest. Files from before the field: the same.
    files::saveNative(d, file);
    int read = 0;
    files::loadNative(file, &read);
    EXPECT_EQ(read, files::latestFileVersion);
    // Saved as version 15 and then stripped of the field, the text still loads as the latest
    // version.
    Json older = Json::parse(files::toNativeJson(d, 15));
    older.erase("fileVersion");
    read = 0;
    EXPECT_EQ(files::fromNativeJson(older.dump(), "older.mvd", &read), d);
    EXPECT_EQ(read, files::latestFileVersion);

    const QByteArray before = readAll(file);
    // 13 and 19 lie just outside the range 14 to 18 that the load error below names. They fail
    // with std::invalid_argument before anything is written, so no file is replaced or created.
    for (int bad : {13, 19}) {
        EXPECT_THROW(files::saveNative(d, file, bad), std::invalid_argument) << bad;
        EXPECT_THROW(files::saveNative(d, path("new.mvd"), bad), std::invalid_argument) << bad;
    }
    EXPECT_EQ(readAll(file), before) << "nothing written";
    EXPECT_FALSE(QFile::exists(path("new.mvd")));
}

TEST_F(NativeFormatTest, BadFilesAreRefusedSayingWhatAndWhere) {
    model::Drawing small = richDrawing();
    // One page keeps the JSON pointers in the cases short.
    small.pages.resize(1);
    const Json good = Json::parse(files::toNativeJson(small));
    const std::string text = good.dump();
    const std::string bitmap = "/pages/0/layers/1/shapes/3/bitmap";
    // Each case edits or removes one key of the good JSON, so any error comes from that key alone.
    auto changed = [&](const std::string& pointer, Json value) {
        Json j = good;
        j[Json::json_pointer(pointer)] = std::move(value);
        return j.dump();
    };
    auto without = [&](const std::string& pointer, const std::string& key) {
        Json j = good;
        j[Json::json_pointer(pointer)].erase(key);
        return j.dump();
    };
    const struct {
        const char* what;
        std::string content;
        std::string message;
    } cases[] = {
        {"truncated", text.substr(0, text.size() / 2), "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"not an object", "[1, 2]", "expected an object"},
        {"another format", changed("/format", "svg"), "format: not a drawing of this program"},
        {"newer version", changed("/version", 2), "version: version 2 is not one"},
        {"no pages", without("", "pages"), "the field \"pages\" is missing"},
        {"zero pages", changed("/pages", Json::array()),
         "pages: a drawing needs at least one page"},
        {"width as text", changed("/pages/0/width", "210"), "pages/0/width: expected a number"},
        {"no layers", changed("/pages/0/layers", Json::array()),
         "pages/0/layers: a page needs at least one layer"},
        {"shapes not a list", changed("/pages/0/layers/0/shapes", Json::object()),
         "pages/0/layers/0/shapes: expected an array"},
        {"unknown shape type", changed("/pages/0/layers/0/shapes/0/type", 99),
         "pages/0/layers/0/shapes/0/type: unknown code 99"},
        {"id below zero", changed("/pages/0/layers/0/shapes/0/id", -4),
         "pages/0/layers/0/shapes/0/id: expected an id"},
        {"colour short of a value",
         changed("/pages/0/layers/1/shapes/1/fill/color/values", Json::array({1, 2})),
         "pages/0/layers/1/shapes/1/fill/color/values: colour model 5 has 3 values"},
        {"matrix of five",
         changed("/pages/0/layers/0/shapes/1/matrix", Json::array({1, 0, 0, 1, 0})),
         "pages/0/layers/0/shapes/1/matrix: expected 6 numbers"},
        {"path without a move",
         changed("/pages/0/layers/1/shapes/0/children/1/paths/0/nodes/0/type", 1),
         "children/1/paths/0/nodes/0/type: a subpath starts with its one move node"},
        {"stop past the end",
         changed("/pages/0/layers/0/shapes/1/fill/fountain/stops/2/position", 1.5),
         "stops/2/position: a stop's position lies from 0 to 1"},
        {"bad base64", changed(bitmap + "/pixels/png", "iVBOR*w0K"),
         "pixels/png: not valid base64"},
        {"not a PNG", changed(bitmap + "/pixels/png", "aGVsbG8gd29ybGQ="),
         "shapes/3/bitmap/pixels/png: not a readable PNG image"},
        {"PNG of another size", changed(bitmap + "/pixels/width", 6),
         "pixels/png: the PNG image is 5 x 1 pixels, not 6 x 1"},
        {"unknown image mode", changed(bitmap + "/imageMode", 11), "imageMode: unknown code 11"},
        {"file version too old", changed("/fileVersion", 13),
         "fileVersion: file version 13 is not a host version from 14 to 18"},
        {"file version as text", changed("/fileVersion", "18"),
         "fileVersion: expected a whole number"},
    };
    // Each bad file must be refused with a message that gives the failing key's path, the reason
    // and the file's own path. Loading must also leave the file's bytes unchanged.
    for (const auto& c : cases) {
        const QString file = path("bad.mvd");
        writeAll(file, QByteArray::fromStdString(c.content));
        const std::string message = errorOf([&] { files::loadNative(file); });
        EXPECT_THAT(message, HasSubstr(c.message)) << c.what;
        EXPECT_THAT(message, HasSubstr(file.toStdString())) << c.what << ": names the file";
        EXPECT_EQ(readAll(file).toStdString(), c.content) << c.what << ": the file is untouched";
    }
    // `text` is nlohmann's own re-serialisation, so loading does not depend on the exact layout
    // the program writes.
    EXPECT_EQ(files::fromNativeJson(text), small) << "the unchanged text still loads";
}

TEST_F(NativeFormatTest, AFailedSaveLeavesTheOldFileAndNoLeftovers) {
    const QString file = path("keep.mvd");
    files::saveNative(richDrawing(), file);
    const QByteArray before = readAll(file);

    model::Drawing broken = richDrawing();
    // A NaN corner radius is refused when saving, with the failing value's path, rather than
    // written out.
    broken.pages[0].layers[0].shapes[0].corners.upperLeft = std::nan("");
    EXPECT_THAT(errorOf([&] { files::saveNative(broken, file); }),
                HasSubstr("pages/0/layers/0/shapes/0/corners/3: the number is not finite"));
    model::Drawing mismatched = richDrawing();
    // With one pixel byte removed, the bytes no longer fit the bitmap's size, and the save is
    // refused.
    mismatched.pages[0].layers[1].shapes[3].bitmap.pixels.bytes.writable().pop_back();
    EXPECT_THAT(errorOf([&] { files::saveNative(mismatched, file); }),
                HasSubstr("the pixel bytes do not match"));
    EXPECT_THAT(errorOf([&] { files::saveNative(richDrawing(), path("no/such/folder/x.mvd")); }),
                HasSubstr("cannot write"));

    EXPECT_EQ(readAll(file), before);
    // After three failed saves, the old file is unchanged and it is still the only file in the
    // folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.mvd"});
}

} // namespace
} // namespace mosvik::host::test
