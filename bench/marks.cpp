// Printer's marks with every option on, through the marks window as a
// person uses it, measured from the click on "应用" to the window closing,
// beside the bare cost of the same number of shape creations through the
// host (goal: at most 1.5 times that); once around one selected shape and
// once around a selection of 10,000 shapes (the frame is their common
// box, so the selection has to be measured first).
#include "BenchTiming.h"
#include "marks/CropMark.h"

#include "host/Application.h"
#include "platform/ModulePath.h"
#include "platform/ScriptedDialogs.h"

#include "core/host/ComPtr.h"
#include "core/host/HostError.h"
#include "core/host/HostOps.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace mosvik;
using namespace mosvik::host;

namespace {

using bench::Clock;
using bench::millisecondsSince;

int shapesWithin(const model::Shape& s) {
    int n = 1;
    for (const model::Shape& c : s.children)
        n += shapesWithin(c);
    return n;
}

void Marks(benchmark::State& state) {
    const int selected = static_cast<int>(state.range(0));
    QTemporaryDir settings;
    platform::ModulePathOverride module{settings.filePath("mosvik1.cpg")};
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride useDialogs{dialogs};
    double run = 0, bare = 0;
    int made = 0;
    for (auto _ : state) {
        host::Application app;
        const DocumentId doc = app.newDocument();
        std::vector<model::Id> ids;
        app.edit(doc, u"shapes", [&](model::Drawing& d) {
            for (int i = 0; i < selected; ++i) {
                model::Shape s = model::shape(com::ShapeRectangle, 10 + i % 100 * 1.8,
                                              20 + i / 100 * 2.5, 1.5, 2);
                s.id = 1000000 + i;
                ids.push_back(s.id);
                d.pages[0].layers[0].shapes.push_back(s);
            }
            d.selection = ids;
        });
        QPointer<TfCropMark> window = TTBaseForm::create<TfCropMark>(nullptr, app.com());
        window->show();
        for (QCheckBox* c :
             {window->chk_Chu, window->chkZxSP, window->chkZxCZ, window->chkJdSP, window->chkJdCZ,
              window->chkDensitometer, window->chkCalibrationBar, window->chkDrawMarks})
            c->setChecked(true);
        window->cbbRegType->setCurrentIndex(3);
        auto start = Clock::now();
        window->btn_OK->click();
        while (window) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        run += millisecondsSince(start);
        made = shapesWithin(app.drawing(doc).pages[0].layers[0].shapes.back());

        // The bare cost: as many lines created through the host in one
        // command group.
        auto d = app.documentObject(doc);
        auto layer = host_ops::activeLayer(app.com());
        start = Clock::now();
        host_ops::beginCommandGroup(d.get(), u"bare");
        for (int i = 0; i < made; ++i) {
            com::ComPtr<com::IVGShape> line;
            com::check(layer, layer->CreateLineSegment(0, i * 0.1, 5, i * 0.1, line.put()));
        }
        host_ops::endCommandGroup(d.get());
        bare += millisecondsSince(start);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["shapes_made"] = made;
    state.counters["run_ms"] = run / state.iterations();
    state.counters["bare_ms"] = bare / state.iterations();
    state.counters["ratio"] = run / bare;
}
// Ten runs each: the first run of a process also loads the fonts of the
// colour bar letters, which later runs find loaded.
BENCHMARK(Marks)->Arg(1)->Arg(10000)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
