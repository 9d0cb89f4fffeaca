// The QR tool's three costs a person feels, each beside a peer measured in
// the same run:
// - one keystroke in the free-text box with a 300-character payload: the
//   encode, and the encode plus the preview repaint, beside libqrencode
//   encoding the same bytes at the same level (goals: the encode at most
//   libqrencode's time; encode plus repaint under 1 ms);
// - one repaint of the capture overlay over a 1920 × 1080 screen with a
//   selection, beside the bare copy of the frozen image (goal: under 4 ms);
// - reading a code from a busy 1920 × 1080 capture, beside the whole
//   `zbarimg --raw -q` process on the same picture as PNG, and the start of
//   a `zbarimg --version` process for what of that is only the start.
#include "BenchTiming.h"
#include "qr/CaptureImageTool.h"
#include "qr/QrDecode.h"
#include "qr/QrEncoder.h"
#include "qr/Qrcode.h"

#include "host/Application.h"
#include "platform/ModulePath.h"
#include "platform/Screen.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <chrono>

using namespace mosvik;

namespace {

using bench::Clock;
using bench::millisecondsSince;

// 300 characters of ordinary Latin text (byte mode), the last one varied so
// that every keystroke is a real change.
QString payload(QChar last) {
    QString text;
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    while (text.size() < 299)
        text += words;
    text.truncate(299);
    return text + last;
}

int qrencodeLevel(int level) {
    const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    return levels[level];
}

void Keystroke(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    QTemporaryDir settings;
    platform::ModulePathOverride module{settings.filePath("mosvik1.cpg")};
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride useDialogs{dialogs};
    host::Application app;
    QPointer<TfQrcode> window = TTBaseForm::create<TfQrcode>(nullptr, app.com());
    window->show();
    window->cbbErrorCorrectionLevel->setCurrentIndex(level);
    const QString texts[] = {payload('a'), payload('b')};
    const QByteArray bytes[] = {qr::TQREncoder::SegmentBytes(texts[0]),
                                qr::TQREncoder::SegmentBytes(texts[1])};
    qr::TQREncoder encoder;
    encoder.SetLevel(level);
    double encode = 0, keystroke = 0, peer = 0;
    int i = 0;
    for (auto _ : state) {
        const int which = ++i % 2;
        auto start = Clock::now();
        encoder.SetData(texts[which]);
        encode += millisecondsSince(start);

        start = Clock::now();
        window->mmo_Self->setPlainText(texts[which]);
        window->pbPreview->repaint();
        keystroke += millisecondsSince(start);

        start = Clock::now();
        QRcode* code =
            QRcode_encodeData(static_cast<int>(bytes[which].size()),
                              reinterpret_cast<const unsigned char*>(bytes[which].data()), 0,
                              static_cast<QRecLevel>(qrencodeLevel(level)));
        peer += millisecondsSince(start);
        if (!code) {
            state.SkipWithError("libqrencode failed");
            break;
        }
        benchmark::DoNotOptimize(code->width);
        QRcode_free(code);
    }
    if (window->QRCode().Data() != texts[i % 2] || !dialogs.messages().empty())
        state.SkipWithError("the window did not encode the payload");
    state.counters["modules"] = encoder.Columns();
    state.counters["encode_ms"] = encode / state.iterations();
    state.counters["encode_repaint_ms"] = keystroke / state.iterations();
    state.counters["qrencode_ms"] = peer / state.iterations();
    state.counters["encode_ratio"] = encode / peer;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(Keystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Something like a desktop: windows, text and gradients.
QImage busyScreen() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(42);
    QPainter g(&image);
    QLinearGradient sky(0, 0, 1920, 1080);
    sky.setColorAt(0, QColor(20, 60, 120));
    sky.setColorAt(1, QColor(200, 120, 40));
    g.fillRect(image.rect(), sky);
    for (int i = 0; i < 400; ++i) {
        const QRect r(random.bounded(1800), random.bounded(1000), 20 + random.bounded(300),
                      10 + random.bounded(200));
        g.fillRect(r, QColor::fromRgb(random.generate()));
    }
    g.setPen(Qt::black);
    for (int y = 12; y < 1080; y += 16)
        g.drawText(QPoint(random.bounded(200), y),
                   QStringLiteral("Lorem ipsum dolor sit amet, 二维码 %1 consectetur adipiscing")
                       .arg(random.generate()));
    return image;
}

const QString ReadText = QStringLiteral("https://example.org/mosvik?id=4711&q=capture");

// The busy screen with a code of ReadText, 4 pixels a module, off centre.
QImage captureWithCode() {
    QImage image = busyScreen();
    qr::TQREncoder encoder;
    encoder.SetLevel(1);
    encoder.SetData(ReadText);
    const qr::TQRMatrix& m = encoder.Matrix();
    QPainter g(&image);
    const int scale = 4;
    const QPoint at(1230, 610);
    for (int r = 0; r < m.side; ++r)
        for (int c = 0; c < m.side; ++c)
            g.fillRect(at.x() + c * scale, at.y() + r * scale, scale, scale,
                       m.IsBlack(r, c) ? Qt::black : Qt::white);
    return image;
}

void OverlayRepaint(benchmark::State& state) {
    const QImage screen = busyScreen();
    platform::ImageScreen source{screen};
    platform::ScreenSourceOverride useScreen{source};
    qr::TTCaptureImageTool tool(nullptr);
    tool.show();
    tool.SetSelectImageRect(qr::TRect{600, 300, 640, 420});
    double paint = 0, copy = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const QPixmap shown = tool.grab();
        paint += millisecondsSince(start);
        benchmark::DoNotOptimize(shown.cacheKey());

        start = Clock::now();
        const QImage copied = tool.BackGroundImage().copy();
        copy += millisecondsSince(start);
        benchmark::DoNotOptimize(copied.constBits());
    }
    if (tool.BackGroundImage().size() != QSize(1920, 1080))
        state.SkipWithError("the overlay did not freeze the installed screen");
    state.counters["repaint_ms"] = paint / state.iterations();
    state.counters["image_copy_ms"] = copy / state.iterations();
    state.counters["ratio"] = paint / copy;
    tool.close();
}
BENCHMARK(OverlayRepaint)->Unit(benchmark::kMillisecond);

// The whole process, start to exit, with its standard output.
QByteArray runZbarimg(const QStringList& arguments, double& ms) {
    QProcess process;
    const auto start = Clock::now();
    process.start(QStringLiteral("zbarimg"), arguments);
    process.waitForFinished(-1);
    ms += millisecondsSince(start);
    return process.readAllStandardOutput();
}

void ReadCapture(benchmark::State& state) {
    const QImage capture = captureWithCode();
    QTemporaryDir dir;
    const QString png = dir.filePath("capture.png");
    if (!capture.save(png)) {
        state.SkipWithError("cannot write the PNG");
        return;
    }
    double ours = 0, zbar = 0, start_only = 0;
    bool read = true;
    QByteArray zbarText;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto decoded = qr::DecodeQrImage(capture);
        ours += millisecondsSince(start);
        read = read && decoded && decoded->Text == ReadText;

        zbarText = runZbarimg({"--raw", "-q", png}, zbar);
        runZbarimg({"--version"}, start_only);
    }
    if (!read)
        state.SkipWithError("DecodeQrImage did not read the code");
    else if (zbarText.trimmed() != ReadText.toUtf8())
        state.SkipWithError("zbarimg did not read the code (is zbar-tools installed?)");
    state.counters["decode_ms"] = ours / state.iterations();
    state.counters["zbarimg_ms"] = zbar / state.iterations();
    state.counters["zbarimg_start_ms"] = start_only / state.iterations();
    state.counters["ratio"] = ours / zbar;
}
BENCHMARK(ReadCapture)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
