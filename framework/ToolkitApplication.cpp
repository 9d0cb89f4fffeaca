/*
 * Keeps the host's owner handle and wraps it as a QWindow when no widget of this process has it,
 * keeps the tool windows it adopts, and deletes them with itself. OwnerWindow caches each wrapped
 * foreign handle in foreign_, which the destructor deletes. PlaceOverOwner makes a window
 * transient for the owner and centres it over the owner's frame, or else over the primary screen's
 * free area. Application() hands out the one process-wide instance.
 */
#include "ToolkitApplication.h"

#include "platform/Dialogs.h"
#include "platform/ModulePath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace mosvik {

namespace {
// Going through uint32_t zero-extends a negative handle instead of sign-extending it into a wider
// WId.
WId toWId(int32_t handle) {
    return static_cast<WId>(static_cast<uint32_t>(handle));
}

// Tries the owner widget, then the wrapped foreign window, then the primary screen; with none of
// them the QRect is invalid and PlaceOverOwner leaves the position alone.
QRect ownerArea(TApplication& app) {
    if (QWidget* widget = app.OwnerWidget())
        return widget->window()->frameGeometry();
    if (QWindow* window = app.OwnerWindow())
        return window->frameGeometry();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

TApplication::TApplication() = default;

TApplication::~TApplication() {
    // Without the QApplication, windows and platform wrappers are gone or
    // cannot be touched any more.
    if (!QCoreApplication::instance())
        return;
    DestroyWindows();
    for (auto& [handle, window] : foreign_)
        delete window;
}

void TApplication::SetOwnerHandle(int32_t handle) {
    ownerHandle_ = handle;
}

QWidget* TApplication::OwnerWidget() const {
    return ownerHandle_ ? QWidget::find(toWId(ownerHandle_)) : nullptr;
}

QWindow* TApplication::OwnerWindow() {
    if (!ownerHandle_)
        return nullptr;
    if (QWidget* widget = OwnerWidget())
        return widget->window()->windowHandle();
    auto known = foreign_.find(ownerHandle_);
    if (known != foreign_.end())
        return known->second;
    QWindow* window = QWindow::fromWinId(toWId(ownerHandle_));
    foreign_[ownerHandle_] = window; // a failed wrap is not retried
    return window;
}

void TApplication::BringToFront(int32_t handle) {
    if (!handle)
        return;
    if (QWidget* widget = QWidget::find(toWId(handle))) {
        QWidget* top = widget->window();
        if (top->isMinimized())
            top->showNormal();
        top->raise();
        top->activateWindow();
        return;
    }
    // OwnerWindow only reads ownerHandle_, so the handle is swapped in to reuse its lookup and
    // cache, then restored; the wrapper stays in foreign_.
    const int32_t previous = ownerHandle_;
    ownerHandle_ = handle;
    QWindow* foreign = OwnerWindow();
    ownerHandle_ = previous;
    if (foreign)
        foreign->requestActivate();
}

QString TApplication::Title() const {
    if (!title_.isEmpty())
        return title_;
    return QFileInfo(platform::modulePath()).completeBaseName();
}

void TApplication::ShowException(const QString& message, QWidget* owner) {
    platform::messageBox(owner, message, Title(), platform::MsgIcon::Error, platform::BtnOk);
}

void TApplication::Adopt(QWidget* window) {
    // Drops entries that turned null when their window was deleted elsewhere, so the list does not
    // grow.
    windows_.removeAll(nullptr);
    windows_.append(window);
}

void TApplication::PlaceOverOwner(QWidget* window) {
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(OwnerWindow());
    const QRect area = ownerArea(*this);
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}

QList<QWidget*> TApplication::Windows() const {
    QList<QWidget*> open;
    for (const auto& window : windows_) {
        if (window)
            open.append(window.data());
    }
    return open;
}

void TApplication::DestroyWindows() {
    const auto open = Windows();
    // Emptied before deleting, so no entry points at a window being deleted.
    windows_.clear();
    for (QWidget* window : open)
        delete window;
}

TApplication& Application() {
    // Built on first call and destroyed at program exit, possibly after the QApplication, which is
    // why the destructor checks for it.
    static TApplication application;
    return application;
}

} // namespace mosvik
