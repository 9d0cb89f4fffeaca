/*
 * Decides which screen image and geometry the capture code reads: an installed ScreenSource, or
 * the primary QScreen. The current source pointer is kept as a property on the QCoreApplication
 * instance, or in a file-local variable while no application exists. ScreenSourceOverride swaps
 * the pointer for a scope and puts the previous one back.
 */
#include "Screen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QVariant>

#include <utility>

namespace mosvik::platform {

namespace {

constexpr const char* CurrentSourceProperty = "mosvik1.screen";

ScreenSource* localSource = nullptr;

// Null when nothing is installed, which screenSource treats as the primary screen.
ScreenSource* current() {
    auto* app = QCoreApplication::instance();
    if (!app)
        return localSource;
    return static_cast<ScreenSource*>(app->property(CurrentSourceProperty).value<void*>());
}

void install(ScreenSource* source) {
    if (auto* app = QCoreApplication::instance())
        app->setProperty(CurrentSourceProperty, QVariant::fromValue(static_cast<void*>(source)));
    else
        localSource = source;
}

class PrimaryScreen final : public ScreenSource {
public:
    // Without a primary screen this returns a null image, which grabScreen turns into ScreenError.
    QImage grab() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return {};
        return screen->grabWindow(0).toImage();
    }
    QRect geometry() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry() : QRect();
    }
    QRect workArea() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }
};

} // namespace

// The work area is the image's logical size: 2000×1000 pixels at ratio 2 give 1000×500 at (0, 0).
ImageScreen::ImageScreen(QImage image)
    : image_(std::move(image)), workArea_(QPoint(0, 0), image_.deviceIndependentSize().toSize()) {}

ImageScreen::ImageScreen(QImage image, const QRect& workArea)
    : image_(std::move(image)), workArea_(workArea) {}

ScreenSource& screenSource() {
    if (ScreenSource* source = current())
        return *source;
    static PrimaryScreen primary;
    return primary;
}

// Each override restores exactly the source it found, so nested overrides must end in reverse
// order of creation.
ScreenSourceOverride::ScreenSourceOverride(ScreenSource& source) : previous_(current()) {
    install(&source);
}

ScreenSourceOverride::~ScreenSourceOverride() {
    install(previous_);
}

QImage grabScreen() {
    // The source may live in the other binary (the host program's copy of
    // this code), so it reports failure by a null image, never by throwing.
    QImage image = screenSource().grab();
    if (image.isNull())
        throw ScreenError(
            QStringLiteral("无法截取屏幕图像：系统不允许读取屏幕内容。").toStdString());
    return image;
}

} // namespace mosvik::platform
