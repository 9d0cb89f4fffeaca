// Print preparation through the host's automation objects, as the
// conversion tool drives them, each beside its bare cost in the same run:
//   - text to curves of 2,000 texts on one page, beside producing those
//     glyph outlines with Qt alone (goal: at most twice that);
//   - colours to CMYK on 20,000 shapes with uniform and fountain fills
//     (about 46,000 colours), inside one command group as the tool runs it,
//     beside converting the same colours with the colour profiles alone
//     (goal: under 50 ms per 10,000 colours).
#include "BenchTiming.h"
#include "convert/ConvertRuns.h"
#include "host/Application.h"
#include "host/color/ColorManagement.h"
#include "host/render/Renderer.h"

#include "core/host/ComPtr.h"
#include "core/host/HostOps.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

using namespace mosvik;
using namespace mosvik::host;

namespace {

using bench::Clock;
using bench::millisecondsSince;

// Six phrases, alternately CJK and Latin; textAt picks words[i % 6] and the font by i % 2, and
// since 6 is even each phrase always gets the same font: the CJK phrases (even indices) the CJK
// font, the Latin ones the Liberation font.
const char16_t* const words[] = {u"春季新品发布", u"Spring collection 2027",
                                 u"价格 ¥128",    u"Mosvik Print",
                                 u"限时优惠",     u"Order now"};

// Builds the same text for the same i every time, so the bare pass can rebuild exactly what the
// tool converted. Twenty texts a row, 10 apart, rows 2.9 apart, size cycling 8 to 12; for i = 45:
// x = 50, y = 5.8, size 8.
model::Shape textAt(int i) {
    model::Shape s;
    s.type = com::ShapeText;
    s.text.text = words[i % 6];
    s.text.font = i % 2 ? u"Liberation Sans" : u"Noto Sans CJK SC";
    s.text.size = 8 + i % 5;
    s.x = (i % 20) * 10;
    s.y = (i / 20) * 2.9;
    s.width = 40;
    s.height = 5;
    s.fill = model::uniform(model::rgb(20, 20, 20));
    return s;
}

// Only the command group around ConvertTextIn counts for the tool; building the document and
// looking up page and shapes happen before the clock starts.
void TextToCurves(benchmark::State& state) {
    const int texts = static_cast<int>(state.range(0));
    double tool = 0, bare = 0;
    for (auto _ : state) {
        Application app;
        const DocumentId doc = app.newDocument();
        app.edit(doc, u"texts", [&](model::Drawing& d) {
            for (int i = 0; i < texts; ++i) {
                model::Shape s = textAt(i);
                s.id = 1000000 + i;
                d.pages[0].layers[0].shapes.push_back(s);
            }
        });
        auto page = host_ops::activePage(app.com());
        auto shapes = host_ops::pageShapes(page.get());
        auto d = app.documentObject(doc);
        // The conversion runs inside one command group, bracketed as the conversion tool does it.
        auto start = Clock::now();
        host_ops::beginCommandGroup(d.get(), u"批量转曲");
        convert::ConvertTextIn(shapes.get());
        host_ops::endCommandGroup(d.get());
        tool += millisecondsSince(start);

        start = Clock::now();
        // The bare pass rebuilds each shape with textAt, so making the model shape is in its time
        // too; DoNotOptimize on the element count keeps the outline from being dropped.
        for (int i = 0; i < texts; ++i) {
            const model::Shape s = textAt(i);
            benchmark::DoNotOptimize(render::localPath(s).elementCount());
        }
        bare += millisecondsSince(start);
    }
    state.counters["tool_ms"] = tool / state.iterations();
    state.counters["bare_ms"] = bare / state.iterations();
    // A ratio of totals, equal to the per-iteration ratio because both sums cover the same
    // iterations.
    state.counters["ratio"] = tool / bare;
}
// 2,000 texts fill 100 rows, the last at y = 99 × 2.9 = 287.1.
BENCHMARK(TextToCurves)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Fixed seed 7, so every run and every process gets the same colours. The colour count comes back
// through colours: every third shape has a two-stop fountain plus its outline (3), the rest a
// uniform fill plus outline (2); for 20,000 shapes that is 6,667 × 3 + 13,333 × 2 = 46,667.
model::Drawing colourfulPage(int shapes, int& colours) {
    std::mt19937 random(7);
    auto channel = [&] {
        return std::uniform_int_distribution<int>(0, 255)(random);
    };
    model::Drawing d;
    model::Page page;
    page.id = 1;
    // The layer id 2 and page id 1 are set again below as the active layer and active page, so the
    // host finds them when the document is opened.
    model::Layer layer{2, u"Layer 1", {}};
    colours = 0;
    for (int i = 0; i < shapes; ++i) {
        // 200 shapes a row, one unit apart, so 20,000 shapes make 100 rows.
        model::Shape s = model::shape(com::ShapeRectangle, i % 200, i / 200, 5, 5);
        s.id = 10 + i;
        if (i % 3 == 0) {
            s.fill.type = com::FillFountain;
            s.fill.fountain.stops = {{0, model::rgb(channel(), channel(), channel())},
                                     {1, model::rgb(channel(), channel(), channel())}};
            colours += 2;
        } else {
            s.fill = model::uniform(model::rgb(channel(), channel(), channel()));
            colours += 1;
        }
        s.outline = model::outline(0.2, model::rgb(channel(), channel(), channel()));
        colours += 1;
        layer.shapes.push_back(std::move(s));
    }
    page.layers.push_back(std::move(layer));
    page.activeLayer = 2;
    d.pages.push_back(std::move(page));
    d.activePage = 1;
    return d;
}

// The drawing is built once, outside the loop; each iteration opens it into a fresh Application,
// so every run starts again from RGB colours.
void ColoursToCmyk(benchmark::State& state) {
    const int shapes = static_cast<int>(state.range(0));
    int colours = 0;
    const model::Drawing drawing = colourfulPage(shapes, colours);
    double tool = 0, bare = 0;
    for (auto _ : state) {
        Application app;
        const DocumentId doc = app.openDocument(u"colours.mvd", drawing);
        auto page = host_ops::activePage(app.com());
        auto pageShapes = host_ops::pageShapes(page.get());
        auto d = app.documentObject(doc);
        auto start = Clock::now();
        host_ops::beginCommandGroup(d.get(), u"转换填充轮廓为CMYK");
        convert::ConvertColoursIn(pageShapes.get(), convert::TColourOptions{});
        host_ops::endCommandGroup(d.get());
        tool += millisecondsSince(start);

        start = Clock::now();
        // Converts each colour the tool would meet once: the stops of a fountain fill or the
        // uniform colour, then the outline, the same tally colourfulPage counted.
        for (const model::Shape& s : drawing.pages[0].layers[0].shapes) {
            if (s.fill.type == com::FillFountain)
                for (const auto& stop : s.fill.fountain.stops)
                    benchmark::DoNotOptimize(color::toCMYK(stop.color));
            else
                benchmark::DoNotOptimize(color::toCMYK(s.fill.color));
            benchmark::DoNotOptimize(color::toCMYK(s.outline.color));
        }
        bare += millisecondsSince(start);
    }
    // For example, 300 ms in total over 3 iterations with 46,667 colours gives 100 / 46,667 ×
    // 10,000 ≈ 21.4 ms.
    const double per10k = tool / state.iterations() / colours * 10000;
    state.counters["colours"] = colours;
    state.counters["tool_ms_per_10k"] = per10k;
    state.counters["bare_ms_per_10k"] = bare / state.iterations() / colours * 10000;
    state.counters["ratio"] = tool / bare;
}
BENCHMARK(ColoursToCmyk)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is built, because Qt picks its platform plugin when the
    // application object is constructed; offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
