// The primary screen as the capture overlay sees it: a frozen image of it
// and its geometry, behind one replaceable source.
//
// Ownership: a source installed with ScreenSourceOverride stays owned by the
// caller and must outlive the override.
//
// Process-wide: the current source is kept on the QCoreApplication object, as
// the dialog service is, so an image installed by the host program (batch
// mode) is the one the plug-in library's capture freezes.
//
// Only the primary screen is served: the overlay covers it alone.
//
// Threads: user-interface thread.
#pragma once

#include <QImage>
#include <QRect>

#include <stdexcept>

namespace mosvik::platform {

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // The screen's pixels now, or a null image when they cannot be read.
    // The image's device pixel ratio maps it onto `geometry()`.
    virtual QImage grab() = 0;
    // The whole screen and the part not taken by panels and task bars, in
    // the toolkit's coordinates.
    virtual QRect geometry() = 0;
    virtual QRect workArea() = 0;
};

// Serves a fixed image as the screen: at (0, 0), of the image's size (in
// logical pixels, by its device pixel ratio), the work area the whole image
// unless given.
class ImageScreen final : public ScreenSource {
public:
    explicit ImageScreen(QImage image);
    ImageScreen(QImage image, const QRect& workArea);
    QImage grab() override { return image_; }
    QRect geometry() override {
        return QRect(QPoint(0, 0), image_.deviceIndependentSize().toSize());
    }
    QRect workArea() override { return workArea_; }

private:
    QImage image_;
    QRect workArea_;
};

// The current source: the one last installed, else the primary QScreen.
ScreenSource& screenSource();

// Installs `source` as the current one for its lifetime, then restores the
// one before. Create and destroy on the user-interface thread.
class ScreenSourceOverride {
public:
    explicit ScreenSourceOverride(ScreenSource& source);
    ~ScreenSourceOverride();
    ScreenSourceOverride(const ScreenSourceOverride&) = delete;
    ScreenSourceOverride& operator=(const ScreenSourceOverride&) = delete;

private:
    ScreenSource* previous_;
};

// The screen could not be read; the text is for the user.
class ScreenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The current source's image; throws ScreenError when there is none.
QImage grabScreen();

} // namespace mosvik::platform
