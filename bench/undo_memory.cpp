// Memory of undo steps on a drawing heavy with bitmaps, through the host as
// a user drives it: a page holding four RGBA bitmaps of 50 MB each (200 MB
// of pixels) and a small rectangle; ten undo steps, each moving the
// rectangle. Reported: the growth of the resident set over the ten steps,
// beside the peer figure, the growth one extra copy of the drawing's pixels
// costs (measured the same way), and their ratio (goal: far below 1; a
// step that copied the pixels would make it 10).
//
// The resident set is read from /proc/self/statm after malloc_trim, so
// freed memory is not counted; every pixel is written once so that its
// pages are resident.
#include "host/Application.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace mosvik;
using namespace mosvik::host;

namespace {

constexpr double megabyte = 1024.0 * 1024.0;
constexpr int bitmaps = 4;
constexpr int bitmapWidth = 4096; // 4096 x 3200 x 4 bytes: 50 MB
constexpr int bitmapHeight = 3200;
constexpr int steps = 10;

double residentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

model::Shape heavyBitmap(int n) {
    model::Shape s = model::shape(com::ShapeBitmap, 10 + n * 45, 10, 40, 31.25);
    s.bitmap.pixels = model::pixels(bitmapWidth, bitmapHeight, model::PixelRgba8);
    auto& bytes = s.bitmap.pixels.bytes.writable();
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(n));
    return s;
}

size_t pixelBytes(const model::Drawing& d) {
    size_t total = 0;
    for (const auto& page : d.pages)
        for (const auto& layer : page.layers)
            for (const auto& shape : layer.shapes)
                total += shape.bitmap.pixels.bytes.size();
    return total;
}

void BM_TenUndoSteps_200MBOfBitmaps(benchmark::State& state) {
    double growth = 0, peer = 0, pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<Application>();
        const DocumentId doc = app->newDocument(u"Heavy");
        for (int n = 0; n < bitmaps; ++n)
            app->addShape(doc, heavyBitmap(n));
        const model::Id small = app->addShape(doc, model::shape(com::ShapeRectangle, 5, 5, 2, 2));
        const double before = residentBytes();
        state.ResumeTiming();

        for (int i = 0; i < steps; ++i)
            app->edit(doc, u"Move", [&](model::Drawing& d) {
                model::move(model::locate(d, small)->shape(), 1, 0);
            });

        state.PauseTiming();
        growth = std::max(growth, residentBytes() - before);
        if (app->undoSteps(doc).size() < static_cast<size_t>(steps))
            state.SkipWithError("the edits made no undo steps");

        // The peer: one more copy of the drawing, its pixels its own.
        const double bare = residentBytes();
        model::Drawing copy = app->drawing(doc);
        for (auto& layer : copy.pages[0].layers)
            for (auto& shape : layer.shapes)
                if (!shape.bitmap.pixels.bytes.empty())
                    shape.bitmap.pixels.bytes.writable();
        peer = std::max(peer, residentBytes() - bare);
        pixels = static_cast<double>(pixelBytes(copy));
        app.reset();
        state.ResumeTiming();
    }
    state.counters["pixels_MB"] = pixels / megabyte;
    state.counters["growth_10_steps_MB"] = growth / megabyte;
    state.counters["peer_one_copy_MB"] = peer / megabyte;
    state.counters["growth_per_copy"] = peer > 0 ? growth / peer : 0;
}

} // namespace

BENCHMARK(BM_TenUndoSteps_200MBOfBitmaps)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
