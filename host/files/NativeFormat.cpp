/*
 * Converts a model Drawing to and from a JSON text and saves or loads it as a file. Writer walks
 * pages, layers and the recursive shape tree into ordered JSON, rejecting non-finite numbers and
 * storing bitmap pixels as base64 PNG. Reader walks the same tree back, checking every field's
 * JSON type, range and presence, and fills a fresh Drawing. Both carry a slash-separated path such
 * as "pages/0/layers/1/shapes/2/x" down the recursion, so each NativeFormatError names the
 * offending field. Writer leaves out sections that hold default values unless the shape or fill
 * type needs them, and Reader keeps the model default when a section is absent.
 */
#include "NativeFormat.h"

#include "host/render/Renderer.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace mosvik::host::files {

using Json = nlohmann::ordered_json;
using namespace model;

namespace {

// Tag written as "format" on save; Reader rejects any file whose "format" differs from it.
constexpr const char* formatName = "mosvik1-drawing";

// Model strings are UTF-16 while JSON text is UTF-8, so this goes through QString; Reader::text
// does the inverse.
std::string utf8(const std::u16string& s) {
    return QString::fromStdU16String(s).toStdString();
}

// Builds the error path. For example, join("", "format") gives "format" and join("pages", "x")
// gives "pages/x".
std::string join(const std::string& at, const std::string& key) {
    return at.empty() ? key : at + "/" + key;
}

// Array elements appear in the path by index, so join("pages", 0) gives "pages/0".
std::string join(const std::string& at, size_t index) {
    return join(at, std::to_string(index));
}

// ---------------------------------------------------------------- writing

class Writer {
public:
    // Serialises the whole drawing in one pass. Any bad number or pixel buffer throws before a
    // result is returned, so a caller never gets partial JSON.
    Json drawing(const Drawing& d, int fileVersion) {
        // A file version outside the supported range is a caller error, so it raises
        // std::invalid_argument rather than the NativeFormatError used for bad drawing data.
        if (fileVersion < oldestFileVersion || fileVersion > latestFileVersion)
            throw std::invalid_argument("a file version is a host version from " +
                                        std::to_string(oldestFileVersion) + " to " +
                                        std::to_string(latestFileVersion) + ", not " +
                                        std::to_string(fileVersion));
        Json j;
        j["format"] = formatName;
        // "version" is the layout of this format, which Reader checks against 1 to
        // nativeFormatVersion. "fileVersion" is a separate host version that Reader hands back to
        // its caller.
        j["version"] = nativeFormatVersion;
        j["fileVersion"] = fileVersion;
        j["activePage"] = d.activePage;
        j["selection"] = d.selection;
        Json pages = Json::array();
        for (size_t i = 0; i < d.pages.size(); ++i)
            pages.push_back(page(d.pages[i], join("pages", i)));
        j["pages"] = std::move(pages);
        return j;
    }

private:
    // For example, this produces "cannot save the drawing: pages/0/layers/1/shapes/3/x: the number
    // is not finite".
    [[noreturn]] static void fail(const std::string& at, const std::string& what) {
        throw NativeFormatError("cannot save the drawing: " + at + ": " + what);
    }

    // NaN or infinity has no JSON number form, and Reader::number would reject whatever stood in
    // its place, so it is refused here on save.
    static double num(double v, const std::string& at) {
        if (!std::isfinite(v))
            fail(at, "the number is not finite");
        return v;
    }

    // Each element is checked with its own index path, so an error names the exact entry, as in
    // "matrix/4".
    static Json nums(const std::vector<double>& vs, const std::string& at) {
        Json j = Json::array();
        for (size_t i = 0; i < vs.size(); ++i)
            j.push_back(num(vs[i], join(at, i)));
        return j;
    }

    // Id, name and activeLayer are written without checks. Reader treats them as optional but
    // requires width, height and the layers array.
    Json page(const Page& p, const std::string& at) {
        Json j;
        j["id"] = p.id;
        j["name"] = utf8(p.name);
        j["x"] = num(p.x, join(at, "x"));
        j["y"] = num(p.y, join(at, "y"));
        j["width"] = num(p.width, join(at, "width"));
        j["height"] = num(p.height, join(at, "height"));
        j["activeLayer"] = p.activeLayer;
        Json layers = Json::array();
        for (size_t i = 0; i < p.layers.size(); ++i) {
            const Layer& l = p.layers[i];
            // The path for each layer is built once and reused for its shapes, for example
            // "pages/0/layers/2/shapes".
            const std::string la = join(join(at, "layers"), i);
            Json lj;
            lj["id"] = l.id;
            lj["name"] = utf8(l.name);
            lj["visible"] = l.visible;
            lj["shapes"] = shapes(l.shapes, join(la, "shapes"));
            layers.push_back(std::move(lj));
        }
        j["layers"] = std::move(layers);
        return j;
    }

    Json shapes(const std::vector<Shape>& list, const std::string& at) {
        Json j = Json::array();
        for (size_t i = 0; i < list.size(); ++i)
            j.push_back(shape(list[i], join(at, i)));
        return j;
    }

    // The name is written only when non-empty. Reader keeps the default name when the field is
    // absent.
    Json color(const Color& c, const std::string& at) {
        Json j;
        j["model"] = c.model;
        j["values"] = nums(c.values, join(at, "values"));
        if (!c.name.empty())
            j["name"] = utf8(c.name);
        return j;
    }

    Json fill(const Fill& f, const std::string& at) {
        Json j;
        j["type"] = f.type;
        // A uniform fill always gets its colour, because Reader fails a uniform fill without one.
        // A colour that differs from the default is kept even for other fill types, so it survives
        // a round trip.
        if (f.type == com::FillUniform || f.color != Color{})
            j["color"] = color(f.color, join(at, "color"));
        // Same rule as the colour: a fountain fill always carries this block, and a non-default
        // fountain on another fill type is kept as well.
        if (f.type == com::FillFountain || f.fountain != Fountain{}) {
            const Fountain& fo = f.fountain;
            const std::string fa = join(at, "fountain");
            Json fj;
            fj["kind"] = fo.kind;
            // The start and end points are stored as two-number arrays. Reader requires exactly 2
            // numbers in each.
            fj["start"] = nums({fo.startX, fo.startY}, join(fa, "start"));
            fj["end"] = nums({fo.endX, fo.endY}, join(fa, "end"));
            Json stops = Json::array();
            for (size_t i = 0; i < fo.stops.size(); ++i) {
                const std::string sa = join(join(fa, "stops"), i);
                stops.push_back(Json{{"position", num(fo.stops[i].position, join(sa, "position"))},
                                     {"color", color(fo.stops[i].color, join(sa, "color"))}});
            }
            fj["stops"] = std::move(stops);
            j["fountain"] = std::move(fj);
        }
        return j;
    }

    Json outline(const Outline& o, const std::string& at) {
        Json j;
        j["width"] = num(o.width, join(at, "width"));
        j["color"] = color(o.color, join(at, "color"));
        j["dashes"] = nums(o.dashes, join(at, "dashes"));
        j["cap"] = o.cap;
        j["join"] = o.join;
        return j;
    }

    // Validates the buffer before encoding. For example, a 4 x 2 image in a format with 3 bytes
    // per pixel must hold exactly 24 bytes.
    Json pixels(const Pixels& p, const std::string& at) {
        const int bpp = bytesPerPixel(p.format);
        // A byte size of 0 marks a format that bytesPerPixel does not know.
        if (bpp == 0)
            fail(join(at, "format"), "unknown pixel format " + std::to_string(p.format));
        if (p.width < 0 || p.height < 0 ||
            p.bytes.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height) *
                                  static_cast<size_t>(bpp))
            fail(at, "the pixel bytes do not match the width, height and format");
        Json j;
        j["width"] = p.width;
        j["height"] = p.height;
        j["format"] = p.format;
        QByteArray png;
        // A zero-sized image is not encoded, so png stays empty and is written as an empty string.
        // Reader requires exactly that for a 0 width or height.
        if (p.width > 0 && p.height > 0) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!render::toQImage(p).save(&buffer, "PNG"))
                fail(at, "the pixels cannot be encoded as PNG");
        }
        // The PNG bytes are base64-encoded so they fit in a JSON string.
        j["png"] = png.toBase64().toStdString();
        return j;
    }

    // Every shape gets the same common fields. Each type-specific section is written when the type
    // needs it or when it holds non-default data.
    Json shape(const Shape& s, const std::string& at) {
        Json j;
        j["id"] = s.id;
        j["type"] = s.type;
        j["name"] = utf8(s.name);
        j["x"] = num(s.x, join(at, "x"));
        j["y"] = num(s.y, join(at, "y"));
        j["width"] = num(s.width, join(at, "width"));
        j["height"] = num(s.height, join(at, "height"));
        const Matrix& m = s.matrix;
        // The order m11, m12, m21, m22, dx, dy must match the order in which Reader rebuilds the
        // Matrix from its six numbers.
        j["matrix"] = nums({m.m11, m.m12, m.m21, m.m22, m.dx, m.dy}, join(at, "matrix"));
        j["fill"] = fill(s.fill, join(at, "fill"));
        j["outline"] = outline(s.outline, join(at, "outline"));
        if (s.type == com::ShapeRectangle || s.corners != Corners{}) {
            const Corners& c = s.corners;
            // The corner order (lower left, lower right, upper right, upper left) must match the
            // Corners order used by Reader.
            j["corners"] =
                nums({c.lowerLeft, c.lowerRight, c.upperRight, c.upperLeft}, join(at, "corners"));
        }
        if (s.type == com::ShapeEllipse || s.arcs != EllipseArcs{}) {
            const std::string aa = join(at, "arcs");
            j["arcs"] = Json{{"kind", s.arcs.kind},
                             {"startAngle", num(s.arcs.startAngle, join(aa, "startAngle"))},
                             {"endAngle", num(s.arcs.endAngle, join(aa, "endAngle"))}};
        }
        // A curve always gets a "paths" array, even an empty one. Other types get one only when
        // they have paths.
        if (s.type == com::ShapeCurve || !s.paths.empty()) {
            Json paths = Json::array();
            for (size_t i = 0; i < s.paths.size(); ++i) {
                const std::string pa = join(join(at, "paths"), i);
                Json nodes = Json::array();
                for (size_t k = 0; k < s.paths[i].nodes.size(); ++k) {
                    const Node& n = s.paths[i].nodes[k];
                    const std::string na = join(join(pa, "nodes"), k);
                    Json nj;
                    nj["type"] = n.type;
                    nj["x"] = num(n.x, join(na, "x"));
                    nj["y"] = num(n.y, join(na, "y"));
                    // Control points go out as a pair whenever either is needed. Reader requires
                    // both c1 and c2 as soon as one of them is present.
                    if (n.type == NodeCubic || n.c1x != 0 || n.c1y != 0 || n.c2x != 0 ||
                        n.c2y != 0) {
                        nj["c1"] = nums({n.c1x, n.c1y}, join(na, "c1"));
                        nj["c2"] = nums({n.c2x, n.c2y}, join(na, "c2"));
                    }
                    nodes.push_back(std::move(nj));
                }
                // Each subpath is written as an object holding "closed" and its "nodes".
                paths.push_back(Json{{"closed", s.paths[i].closed}, {"nodes", std::move(nodes)}});
            }
            j["paths"] = std::move(paths);
        }
        if (s.type == com::ShapeText || s.text != Text{}) {
            const Text& t = s.text;
            j["text"] = Json{{"text", utf8(t.text)},
                             {"font", utf8(t.font)},
                             {"size", num(t.size, join(join(at, "text"), "size"))},
                             {"bold", t.bold},
                             {"italic", t.italic},
                             {"underline", t.underline}};
        }
        // The bitmap's pixels go through pixels(), which can throw for a bad buffer even on a
        // non-bitmap shape that carries bitmap data.
        if (s.type == com::ShapeBitmap || s.bitmap != Bitmap{}) {
            const Bitmap& b = s.bitmap;
            const std::string ba = join(at, "bitmap");
            j["bitmap"] = Json{{"resolutionX", num(b.resolutionX, join(ba, "resolutionX"))},
                               {"resolutionY", num(b.resolutionY, join(ba, "resolutionY"))},
                               {"imageMode", b.imageMode},
                               {"pixels", pixels(b.pixels, join(ba, "pixels"))}};
        }
        // Children are written by the same shapes(), so groups nest to any depth.
        if (s.type == com::ShapeGroup || !s.children.empty())
            j["children"] = shapes(s.children, join(at, "children"));
        // PowerClip contents are written only when present, whatever the shape type.
        if (!s.powerClip.empty())
            j["powerClip"] = shapes(s.powerClip, join(at, "powerClip"));
        return j;
    }
};

// ---------------------------------------------------------------- reading

class Reader {
public:
    // where_ is the prefix for every error message, such as the file path, and may be empty.
    explicit Reader(QString where) : where_(std::move(where)) {}

    // Checks the header first, then builds the drawing page by page. The first problem throws, so
    // no partial Drawing is ever returned.
    Drawing drawing(const Json& j, int* fileVersion) {
        // Root path is "". This object check also covers the optional() lookups below, which do
        // not check the JSON type themselves.
        object(j, "");
        const std::string format = text8(member(j, "format", ""), "format");
        if (format != formatName)
            fail("format", "not a drawing of this program (format \"" + format + "\")");
        const int version = integer(member(j, "version", ""), "version");
        if (version < 1 || version > nativeFormatVersion)
            fail("version", "version " + std::to_string(version) +
                                " is not one this program reads (it reads 1 to " +
                                std::to_string(nativeFormatVersion) + ")");
        // A file without "fileVersion" is reported as the latest host version.
        int recorded = latestFileVersion;
        if (const Json* v = optional(j, "fileVersion")) {
            recorded = integer(*v, "fileVersion");
            if (recorded < oldestFileVersion || recorded > latestFileVersion)
                fail("fileVersion", "file version " + std::to_string(recorded) +
                                        " is not a host version from " +
                                        std::to_string(oldestFileVersion) + " to " +
                                        std::to_string(latestFileVersion));
        }
        Drawing d;
        if (const Json* v = optional(j, "activePage"))
            d.activePage = id(*v, "activePage");
        if (const Json* v = optional(j, "selection"))
            d.selection = ids(*v, "selection");
        const Json& pages = array(member(j, "pages", ""), "pages");
        if (pages.empty())
            fail("pages", "a drawing needs at least one page");
        // Each page is read and pushed in file order, so page indices in later error paths match
        // the JSON array.
        for (size_t i = 0; i < pages.size(); ++i)
            d.pages.push_back(page(pages[i], join("pages", i)));
        // The out-parameter is written only after everything has parsed. A failed read leaves the
        // caller's value untouched, and nullptr is allowed.
        if (fileVersion)
            *fileVersion = recorded;
        return d;
    }

    // Joins the non-empty parts with ": ". For example, where "a.drw", at "pages/0/width" and what
    // "expected a number" give "a.drw: pages/0/width: expected a number". With both empty, only
    // what remains.
    [[noreturn]] void fail(const std::string& at, const std::string& what) const {
        std::string message = where_.toStdString();
        if (!at.empty())
            message += (message.empty() ? "" : ": ") + at;
        throw NativeFormatError(message + (message.empty() ? "" : ": ") + what);
    }

private:
    void object(const Json& j, const std::string& at) const {
        if (!j.is_object())
            fail(at, "expected an object");
    }

    const Json& array(const Json& j, const std::string& at) const {
        if (!j.is_array())
            fail(at, "expected an array");
        return j;
    }

    // Used for required fields. A missing key fails at the parent's path, naming the key in the
    // message.
    const Json& member(const Json& j, const char* key, const std::string& at) const {
        object(j, at);
        auto it = j.find(key);
        if (it == j.end())
            fail(at, std::string("the field \"") + key + "\" is missing");
        return *it;
    }

    // Returns nullptr when the key is absent. Callers have already checked with object() that j is
    // an object.
    const Json* optional(const Json& j, const char* key) const {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    double number(const Json& j, const std::string& at) const {
        if (!j.is_number())
            fail(at, "expected a number");
        // Integers are accepted too and converted to double.
        const double v = j.get<double>();
        if (!std::isfinite(v))
            fail(at, "the number is not finite");
        return v;
    }

    int32_t integer(const Json& j, const std::string& at) const {
        if (!j.is_number_integer())
            fail(at, "expected a whole number");
        const int64_t v = j.get<int64_t>();
        // Values above INT64_MAX are stored unsigned and may not survive get<int64_t>, so the
        // unsigned value is also compared against INT32_MAX.
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max() ||
            (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(INT32_MAX)))
            fail(at, "the number is out of range");
        return static_cast<int32_t>(v);
    }

    Id id(const Json& j, const std::string& at) const {
        // The JSON library stores non-negative integers as unsigned, so this rejects negative
        // numbers, fractions and non-numbers alike.
        if (!j.is_number_unsigned())
            fail(at, "expected an id (a whole number, 0 or more)");
        return j.get<Id>();
    }

    std::vector<Id> ids(const Json& j, const std::string& at) const {
        std::vector<Id> out;
        // The array check runs before any element is indexed.
        for (size_t i = 0; i < array(j, at).size(); ++i)
            out.push_back(id(j[i], join(at, i)));
        return out;
    }

    bool boolean(const Json& j, const std::string& at) const {
        if (!j.is_boolean())
            fail(at, "expected true or false");
        return j.get<bool>();
    }

    std::string text8(const Json& j, const std::string& at) const {
        if (!j.is_string())
            fail(at, "expected a text");
        return j.get<std::string>();
    }

    std::u16string text(const Json& j, const std::string& at) const {
        return QString::fromStdString(text8(j, at)).toStdU16String();
    }

    // count 0 accepts an array of any length. Otherwise the length must match exactly, as with 6
    // for a matrix.
    std::vector<double> numbers(const Json& j, const std::string& at, size_t count = 0) const {
        array(j, at);
        if (count && j.size() != count)
            fail(at, "expected " + std::to_string(count) + " numbers");
        std::vector<double> out;
        for (size_t i = 0; i < j.size(); ++i)
            out.push_back(number(j[i], join(at, i)));
        return out;
    }

    // Bounds are inclusive. For example, a fill type is accepted only from FillNone to
    // FillFountain.
    int32_t code(const Json& j, const std::string& at, int32_t low, int32_t high) const {
        const int32_t v = integer(j, at);
        if (v < low || v > high)
            fail(at, "unknown code " + std::to_string(v));
        return v;
    }

    // Reads an optional field into `out` when present.
    template <class F> void maybe(const Json& j, const char* key, const std::string& at, F read) {
        // The callback receives the field's own path, so its errors name the field, as in
        // "pages/0/x".
        if (const Json* v = optional(j, key))
            read(*v, join(at, key));
    }

    // Id, name, x, y and activeLayer are optional and keep the Page defaults. Width, height and a
    // non-empty layers array are required.
    Page page(const Json& j, const std::string& at) {
        object(j, at);
        Page p;
        maybe(j, "id", at, [&](const Json& v, const std::string& a) { p.id = id(v, a); });
        maybe(j, "name", at, [&](const Json& v, const std::string& a) { p.name = text(v, a); });
        maybe(j, "x", at, [&](const Json& v, const std::string& a) { p.x = number(v, a); });
        maybe(j, "y", at, [&](const Json& v, const std::string& a) { p.y = number(v, a); });
        p.width = number(member(j, "width", at), join(at, "width"));
        p.height = number(member(j, "height", at), join(at, "height"));
        // Zero and negative sizes are both rejected. For example, width 0 fails with the page's
        // path.
        if (p.width <= 0 || p.height <= 0)
            fail(at, "the page's width and height must be more than 0");
        maybe(j, "activeLayer", at,
              [&](const Json& v, const std::string& a) { p.activeLayer = id(v, a); });
        const std::string la = join(at, "layers");
        const Json& layers = array(member(j, "layers", at), la);
        if (layers.empty())
            fail(la, "a page needs at least one layer");
        for (size_t i = 0; i < layers.size(); ++i) {
            const std::string a = join(la, i);
            object(layers[i], a);
            Layer l;
            maybe(layers[i], "id", a,
                  [&](const Json& v, const std::string& b) { l.id = id(v, b); });
            maybe(layers[i], "name", a,
                  [&](const Json& v, const std::string& b) { l.name = text(v, b); });
            maybe(layers[i], "visible", a,
                  [&](const Json& v, const std::string& b) { l.visible = boolean(v, b); });
            // Every layer must have a "shapes" array, though it may be empty.
            l.shapes = shapes(member(layers[i], "shapes", a), join(a, "shapes"));
            p.layers.push_back(std::move(l));
        }
        return p;
    }

    std::vector<Shape> shapes(const Json& j, const std::string& at) {
        std::vector<Shape> out;
        for (size_t i = 0; i < array(j, at).size(); ++i)
            out.push_back(shape(j[i], join(at, i)));
        return out;
    }

    // The model must be known, because it fixes how many values are allowed.
    Color color(const Json& j, const std::string& at) {
        object(j, at);
        Color c;
        c.model = integer(member(j, "model", at), join(at, "model"));
        const int count = valueCount(c.model);
        // A negative count from valueCount marks a model it does not know.
        if (count < 0)
            fail(join(at, "model"), "unknown colour model " + std::to_string(c.model));
        c.values = numbers(member(j, "values", at), join(at, "values"));
        // For example, a model with 3 values rejects [0.1, 0.2] with "has 2 values" replaced by
        // "has 3 values" in the message.
        if (c.values.size() != static_cast<size_t>(count))
            fail(join(at, "values"), "colour model " + std::to_string(c.model) + " has " +
                                         std::to_string(count) + " values");
        maybe(j, "name", at, [&](const Json& v, const std::string& a) { c.name = text(v, a); });
        return c;
    }

    Fill fill(const Json& j, const std::string& at) {
        object(j, at);
        Fill f;
        f.type = code(member(j, "type", at), join(at, "type"), com::FillNone, com::FillFountain);
        maybe(j, "color", at, [&](const Json& v, const std::string& a) { f.color = color(v, a); });
        // Checked after the optional read, so a present but malformed colour fails first with its
        // own path.
        if (f.type == com::FillUniform && !optional(j, "color"))
            fail(at, "a uniform fill needs its \"color\"");
        // A fountain block is read for any fill type, mirroring Writer, which keeps non-default
        // fountains.
        maybe(j, "fountain", at, [&](const Json& v, const std::string& a) {
            object(v, a);
            Fountain& fo = f.fountain;
            fo.kind = code(member(v, "kind", a), join(a, "kind"), FountainLinear, FountainRadial);
            const auto start = numbers(member(v, "start", a), join(a, "start"), 2);
            const auto end = numbers(member(v, "end", a), join(a, "end"), 2);
            // numbers() has already enforced a length of 2, so these indices are in range.
            fo.startX = start[0];
            fo.startY = start[1];
            fo.endX = end[0];
            fo.endY = end[1];
            const std::string sa = join(a, "stops");
            const Json& stops = array(member(v, "stops", a), sa);
            // An empty stops array is accepted.
            for (size_t i = 0; i < stops.size(); ++i) {
                const std::string b = join(sa, i);
                ColorStop stop;
                stop.position = number(member(stops[i], "position", b), join(b, "position"));
                // Both ends are inclusive: 0 and 1 pass, while -0.1 or 1.5 fail.
                if (stop.position < 0 || stop.position > 1)
                    fail(join(b, "position"), "a stop's position lies from 0 to 1");
                stop.color = color(member(stops[i], "color", b), join(b, "color"));
                fo.stops.push_back(std::move(stop));
            }
        });
        if (f.type == com::FillFountain && !optional(j, "fountain"))
            fail(at, "a fountain fill needs its \"fountain\"");
        return f;
    }

    Outline outline(const Json& j, const std::string& at) {
        object(j, at);
        Outline o;
        o.width = number(member(j, "width", at), join(at, "width"));
        // Width 0 is allowed, unlike a page's size.
        if (o.width < 0)
            fail(join(at, "width"), "an outline width is 0 or more");
        maybe(j, "color", at, [&](const Json& v, const std::string& a) { o.color = color(v, a); });
        maybe(j, "dashes", at,
              [&](const Json& v, const std::string& a) { o.dashes = numbers(v, a); });
        // Checked after reading, so lengths from the default dashes are checked too. The path
        // names the failing index.
        for (size_t i = 0; i < o.dashes.size(); ++i)
            if (o.dashes[i] < 0)
                fail(join(join(at, "dashes"), i), "a dash or gap length is 0 or more");
        maybe(j, "cap", at,
              [&](const Json& v, const std::string& a) { o.cap = code(v, a, CapButt, CapSquare); });
        maybe(j, "join", at, [&](const Json& v, const std::string& a) {
            o.join = code(v, a, JoinMiter, JoinBevel);
        });
        return o;
    }

    // Decodes the base64 PNG and checks it against the declared width, height and format. The
    // returned pixels are in the declared format.
    Pixels pixels(const Json& j, const std::string& at) {
        object(j, at);
        const int32_t width = integer(member(j, "width", at), join(at, "width"));
        const int32_t height = integer(member(j, "height", at), join(at, "height"));
        const int32_t format = integer(member(j, "format", at), join(at, "format"));
        if (width < 0 || height < 0)
            fail(at, "the pixel width and height are 0 or more");
        // The format is checked before decoding, so an unknown format fails even when the image
        // data is fine.
        if (bytesPerPixel(format) == 0)
            fail(join(at, "format"), "unknown pixel format " + std::to_string(format));
        const std::string pa = join(at, "png");
        const std::string encoded = text8(member(j, "png", at), pa);
        // Any invalid base64 character aborts decoding instead of being skipped.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(pa, "not valid base64");
        // Empty images carry no PNG. Writer stores an empty string for them, which decodes to zero
        // bytes.
        if (width == 0 || height == 0) {
            if (!decoded.decoded.isEmpty())
                fail(pa, "an empty bitmap has no PNG data");
            return model::pixels(width, height, format);
        }
        QImage image;
        if (!image.loadFromData(decoded.decoded, "PNG"))
            fail(pa, "not a readable PNG image");
        // The declared size must match the decoded image. For example, a 10 x 10 PNG declared as
        // 10 x 20 fails.
        if (image.width() != width || image.height() != height)
            fail(pa, "the PNG image is " + std::to_string(image.width()) + " x " +
                         std::to_string(image.height()) + " pixels, not " + std::to_string(width) +
                         " x " + std::to_string(height));
        // The image is first converted to the QImage format that corresponds to the declared pixel
        // format.
        Pixels p = render::fromQImage(
            image.convertToFormat(format == PixelGray8  ? QImage::Format_Grayscale8
                                  : format == PixelRgb8 ? QImage::Format_RGB888
                                                        : QImage::Format_RGBA8888));
        // fromQImage picks the layout from the content; keep the declared one.
        if (p.format != format) {
            // Re-expands to the declared layout and copies scan line by scan line into fresh
            // pixels, because QImage rows can carry padding that the packed bytes do not.
            QImage exact = render::toQImage(p).convertToFormat(
                format == PixelGray8  ? QImage::Format_Grayscale8
                : format == PixelRgb8 ? QImage::Format_RGB888
                                      : QImage::Format_RGBA8888);
            p = model::pixels(width, height, format);
            const size_t row = static_cast<size_t>(width) * static_cast<size_t>(format);
            uint8_t* out = p.bytes.writable().data();
            for (int y = 0; y < height; ++y)
                std::copy_n(exact.constScanLine(y), row, out + row * static_cast<size_t>(y));
        }
        return p;
    }

    // Only "type" is required. Every other section is read when present, whatever the type, and
    // otherwise keeps the Shape default.
    Shape shape(const Json& j, const std::string& at) {
        object(j, at);
        Shape s;
        s.type =
            code(member(j, "type", at), join(at, "type"), com::ShapeRectangle, com::ShapePowerClip);
        maybe(j, "id", at, [&](const Json& v, const std::string& a) { s.id = id(v, a); });
        maybe(j, "name", at, [&](const Json& v, const std::string& a) { s.name = text(v, a); });
        maybe(j, "x", at, [&](const Json& v, const std::string& a) { s.x = number(v, a); });
        maybe(j, "y", at, [&](const Json& v, const std::string& a) { s.y = number(v, a); });
        maybe(j, "width", at, [&](const Json& v, const std::string& a) { s.width = number(v, a); });
        maybe(j, "height", at,
              [&](const Json& v, const std::string& a) { s.height = number(v, a); });
        maybe(j, "matrix", at, [&](const Json& v, const std::string& a) {
            const auto m = numbers(v, a, 6);
            s.matrix = Matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
        });
        maybe(j, "fill", at, [&](const Json& v, const std::string& a) { s.fill = fill(v, a); });
        maybe(j, "outline", at,
              [&](const Json& v, const std::string& a) { s.outline = outline(v, a); });
        maybe(j, "corners", at, [&](const Json& v, const std::string& a) {
            // Exactly four numbers are required, in the same corner order that Writer uses.
            const auto c = numbers(v, a, 4);
            s.corners = Corners{c[0], c[1], c[2], c[3]};
        });
        maybe(j, "arcs", at, [&](const Json& v, const std::string& a) {
            object(v, a);
            s.arcs.kind = code(member(v, "kind", a), join(a, "kind"), EllipseFull, EllipsePie);
            s.arcs.startAngle = number(member(v, "startAngle", a), join(a, "startAngle"));
            s.arcs.endAngle = number(member(v, "endAngle", a), join(a, "endAngle"));
        });
        maybe(j, "paths", at, [&](const Json& v, const std::string& a) {
            // The array check runs before each element is indexed. Each subpath gets an indexed
            // path such as "paths/1".
            for (size_t i = 0; i < array(v, a).size(); ++i)
                s.paths.push_back(subpath(v[i], join(a, i)));
        });
        maybe(j, "text", at, [&](const Json& v, const std::string& a) {
            object(v, a);
            Text& t = s.text;
            t.text = text(member(v, "text", a), join(a, "text"));
            maybe(v, "font", a, [&](const Json& w, const std::string& b) { t.font = text(w, b); });
            maybe(v, "size", a,
                  [&](const Json& w, const std::string& b) { t.size = number(w, b); });
            maybe(v, "bold", a,
                  [&](const Json& w, const std::string& b) { t.bold = boolean(w, b); });
            maybe(v, "italic", a,
                  [&](const Json& w, const std::string& b) { t.italic = boolean(w, b); });
            maybe(v, "underline", a,
                  [&](const Json& w, const std::string& b) { t.underline = boolean(w, b); });
            // Checked after every field is read, so it also applies to the default size when
            // "size" is absent.
            if (t.size <= 0)
                fail(join(a, "size"), "a text size is more than 0");
        });
        maybe(j, "bitmap", at, [&](const Json& v, const std::string& a) {
            object(v, a);
            Bitmap& b = s.bitmap;
            maybe(v, "resolutionX", a,
                  [&](const Json& w, const std::string& c) { b.resolutionX = number(w, c); });
            maybe(v, "resolutionY", a,
                  [&](const Json& w, const std::string& c) { b.resolutionY = number(w, c); });
            maybe(v, "imageMode", a, [&](const Json& w, const std::string& c) {
                b.imageMode = code(w, c, ImageBlackAndWhite, ImageSpotMultiChannel);
            });
            // A bitmap section must carry its pixels, while both resolutions and the image mode
            // are optional.
            b.pixels = pixels(member(v, "pixels", a), join(a, "pixels"));
        });
        // Recursion through shapes() lets groups and powerClip contents nest to any depth.
        maybe(j, "children", at,
              [&](const Json& v, const std::string& a) { s.children = shapes(v, a); });
        maybe(j, "powerClip", at,
              [&](const Json& v, const std::string& a) { s.powerClip = shapes(v, a); });
        return s;
    }

    // An empty nodes array is accepted. Otherwise the first node, and only the first, must be a
    // move.
    Subpath subpath(const Json& j, const std::string& at) {
        object(j, at);
        Subpath p;
        maybe(j, "closed", at,
              [&](const Json& v, const std::string& a) { p.closed = boolean(v, a); });
        const std::string na = join(at, "nodes");
        const Json& nodes = array(member(j, "nodes", at), na);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const std::string a = join(na, i);
            object(nodes[i], a);
            Node n;
            n.type = code(member(nodes[i], "type", a), join(a, "type"), NodeMove, NodeCubic);
            // For example, nodes [Line, ...] fail at index 0, and [Move, Line, Move] fail at index
            // 2.
            if ((i == 0) != (n.type == NodeMove))
                fail(join(a, "type"), "a subpath starts with its one move node");
            n.x = number(member(nodes[i], "x", a), join(a, "x"));
            n.y = number(member(nodes[i], "y", a), join(a, "y"));
            // Once either control point appears, both must be present with 2 numbers each. This
            // matches Writer, which always writes them as a pair.
            if (n.type == NodeCubic || optional(nodes[i], "c1") || optional(nodes[i], "c2")) {
                const auto c1 = numbers(member(nodes[i], "c1", a), join(a, "c1"), 2);
                const auto c2 = numbers(member(nodes[i], "c2", a), join(a, "c2"), 2);
                n.c1x = c1[0];
                n.c1y = c1[1];
                n.c2x = c2[0];
                n.c2y = c2[1];
            }
            p.nodes.push_back(n);
        }
        return p;
    }

    QString where_;
};

} // namespace

std::string toNativeJson(const Drawing& drawing, int fileVersion) {
    // Indents with one tab per nesting level.
    return Writer().drawing(drawing, fileVersion).dump(1, '\t');
}

// Parses the text and hands the tree to Reader. Every error, including a JSON syntax error, comes
// out as a NativeFormatError prefixed with where.
Drawing fromNativeJson(const std::string& json, const QString& where, int* fileVersion) {
    Reader reader(where);
    Json j;
    try {
        j = Json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() starts with the library's own tag; the rest says where.
        std::string what = e.what();
        // The text after "] " is kept, and the whole message is kept when no such marker exists.
        if (auto cut = what.find("] "); cut != std::string::npos)
            what = what.substr(cut + 2);
        // fail never returns, so j is never used after a failed parse.
        reader.fail("", "not valid JSON: " + what);
    }
    return reader.drawing(j, fileVersion);
}

void saveNative(const Drawing& drawing, const QString& path) {
    // Uses the latest host version as the file version.
    saveNative(drawing, path, latestFileVersion);
}

void saveNative(const Drawing& drawing, const QString& path, int fileVersion) {
    // Serialising first means a drawing that cannot be written throws before the target file is
    // touched.
    const std::string text = toNativeJson(drawing, fileVersion);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failure
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw NativeFormatError(path.toStdString() + ": cannot write (" +
                                file.errorString().toStdString() + ")");
    // A short write or a failed commit both throw. The uncommitted save file is then discarded.
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit())
        throw NativeFormatError(path.toStdString() + ": cannot write (" +
                                file.errorString().toStdString() + ")");
}

Drawing loadNative(const QString& path, int* fileVersion) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NativeFormatError(path.toStdString() + ": cannot read (" +
                                file.errorString().toStdString() + ")");
    // The whole file is read at once and passed on with its path as the error prefix.
    const QByteArray bytes = file.readAll();
    return fromNativeJson(bytes.toStdString(), path, fileVersion);
}

} // namespace mosvik::host::files
