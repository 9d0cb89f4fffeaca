/*
 * Drives Qt widgets the way a user would, for the batch runner. findWindow picks a visible window
 * by class or name, and the driver keeps it as the target in a guarded pointer. set, click, key,
 * the mouse calls and chooseMenuItem then act on controls found by object name inside it, and
 * describe turns the target's named controls into JSON. The mouse state held_ and mouseGrab_ lasts
 * between calls, so a press, moves and a release sent by separate lines act as one gesture aimed
 * at the widget that took the press.
 */
#include "WidgetDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>

namespace mosvik::app {

// Strips namespaces from the class name: "a::b::Dialog" gives "Dialog".
QString windowClassName(const QWidget* window) {
    QString name = QString::fromLatin1(window->metaObject()->className());
    const int colons = name.lastIndexOf(QLatin1String("::"));
    if (colons >= 0)
        name = name.mid(colons + 2);
    return name;
}

QWidget* findWindow(const QString& className) {
    QWidget* newest = nullptr;
    // Top-level widgets come in creation order; the last match is the newest.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        // A window also matches on "T" followed by its object name, so object name "Options"
        // matches "TOptions".
        if (windowClassName(w) == className || QStringLiteral("T") + w->objectName() == className)
            newest = w;
    }
    // Windows owned by another window are children with their own frame.
    if (!newest) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QWidget* w : top->findChildren<QWidget*>()) {
                if (w->isWindow() && w->isVisible() &&
                    (windowClassName(w) == className ||
                     QStringLiteral("T") + w->objectName() == className))
                    newest = w;
            }
        }
    }
    return newest;
}

QWidget* WidgetDriver::requireTarget() const {
    if (!target_)
        throw DriverError(QStringLiteral("no target window (use \"window CLASS\" first)"));
    return target_.data();
}

// Looks the control up by object name anywhere below the target window and refuses it when it is
// disabled, so a script cannot act on a control the user could not reach.
QWidget* WidgetDriver::control(const QString& name) const {
    QWidget* window = requireTarget();
    auto* w = window->findChild<QWidget*>(name);
    if (!w)
        throw DriverError(
            QStringLiteral("window %1 has no control \"%2\"").arg(windowClassName(window), name));
    if (!w->isEnabled())
        throw DriverError(QStringLiteral("control \"%1\" is disabled").arg(name));
    return w;
}

namespace {

// Drops the first character and reads the rest as an index: with 3 items "#2" gives 2, while "#3",
// "#-1" and "#x" fail.
int indexArgument(const QString& value, int count, const QString& name) {
    bool ok = false;
    const int index = value.mid(1).toInt(&ok);
    if (!ok || index < 0 || index >= count)
        throw DriverError(QStringLiteral("\"%1\" has no item %2").arg(name, value));
    return index;
}

// Qt gives every list item the user-checkable flag; an item shows a check
// box only once it has a check state, so that is what makes a check list.
bool isCheckItem(const QListWidgetItem* item) {
    return item->data(Qt::CheckStateRole).isValid();
}

// Only the exact words 1 and 0 are accepted; "true" or "2" throw.
bool flagArgument(const QString& value, const QString& name) {
    if (value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("0"))
        return false;
    throw DriverError(QStringLiteral("\"%1\" takes 0 or 1, not \"%2\"").arg(name, value));
}

} // namespace

void WidgetDriver::set(const QString& name, const QString& value) {
    QWidget* w = control(name);
    // Radio buttons are tested before other checkable buttons and can only be turned on; a value
    // of 0 is refused.
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        if (!flagArgument(value, name))
            throw DriverError(QStringLiteral("a radio button is set with 1"));
        // Uses click() rather than setChecked, so clicked and toggled fire as on a user click.
        if (!radio->isChecked())
            radio->click();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable()) {
        if (button->isChecked() != flagArgument(value, name))
            button->click();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Focus, select-all and insert replace the whole text as typing would; editingFinished is
        // emitted by hand because no focus change follows.
        edit->setFocus();
        edit->selectAll();
        edit->insert(value); // as typed: textEdited and textChanged both fire
        emit edit->editingFinished();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        int index = -1;
        // "#N" picks by index on any combo box. An editable combo takes any other text as its edit
        // text, while a fixed one needs an exact item match.
        if (value.startsWith(QLatin1Char('#'))) {
            index = indexArgument(value, combo->count(), name);
        } else if (combo->isEditable()) {
            combo->setEditText(value);
            return;
        } else {
            index = combo->findText(value);
            if (index < 0)
                throw DriverError(QStringLiteral("\"%1\" has no item \"%2\"").arg(name, value));
        }
        combo->setCurrentIndex(index);
        // activated is emitted as well, since setCurrentIndex alone does not produce the signal
        // that marks a user's choice.
        emit combo->activated(index);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        // List items go by index with or without '#': "2" and "#2" both pick the third item.
        const int index =
            indexArgument(value.startsWith('#') ? value : "#" + value, list->count(), name);
        QListWidgetItem* item = list->item(index);
        // A check item toggles on every set, so setting the same item twice leaves it as it was.
        if (isCheckItem(item))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        list->setCurrentRow(index);
        emit list->itemClicked(item);
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!ok)
            throw DriverError(QStringLiteral("\"%1\" takes a whole number").arg(name));
        spin->setValue(v);
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            throw DriverError(QStringLiteral("\"%1\" takes a number").arg(name));
        dspin->setValue(v);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        // Tabs take "#N": "#1" picks the second tab.
        tabs->setCurrentIndex(indexArgument(value, tabs->count(), name));
    } else {
        throw DriverError(QStringLiteral("control \"%1\" (%2) cannot be set")
                              .arg(name, QString::fromLatin1(w->metaObject()->className())));
    }
}

void WidgetDriver::click(const QString& name) {
    QWidget* w = control(name);
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button)
        throw DriverError(QStringLiteral("control \"%1\" is not a button").arg(name));
    button->click();
}

void WidgetDriver::key(const QString& code) {
    QWidget* window = requireTarget();
    // Only the first key combination is sent: "Ctrl+S" sends Ctrl+S, and "Ctrl+K, Ctrl+C" sends
    // only Ctrl+K.
    const QKeySequence sequence = QKeySequence::fromString(code);
    if (sequence.isEmpty())
        throw DriverError(QStringLiteral("unknown key \"%1\"").arg(code));
    const QKeyCombination combination = sequence[0];
    // Keys go to the focus widget, or to the window when nothing inside has focus. The events are
    // sent directly, not posted, so they are handled before key returns.
    QWidget* receiver = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(receiver, &press);
    QApplication::sendEvent(receiver, &release);
}

void WidgetDriver::close() {
    requireTarget()->close();
    // The target is cleared, so later lines must choose a window again.
    target_.clear();
}

namespace {

// The fields depend on the widget kind. QAbstractButton is tested first, so every button, radios
// included, reports its text and, when checkable, its state.
QJsonObject describeControl(QWidget* w) {
    QJsonObject o;
    o["name"] = w->objectName();
    o["kind"] = QString::fromLatin1(w->metaObject()->className());
    o["enabled"] = w->isEnabled();
    o["visible"] = w->isVisible();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        o["text"] = b->text();
        if (b->isCheckable())
            o["checked"] = b->isChecked();
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        o["text"] = e->text();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        o["text"] = l->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        o["text"] = g->title();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        QJsonArray items;
        for (int i = 0; i < c->count(); ++i)
            items.append(c->itemText(i));
        o["items"] = items;
        o["selected"] = c->currentIndex();
        o["text"] = c->currentText();
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
        QJsonArray items;
        for (int i = 0; i < lw->count(); ++i) {
            QListWidgetItem* item = lw->item(i);
            if (isCheckItem(item))
                items.append(QJsonObject{{"text", item->text()},
                                         {"checked", item->checkState() == Qt::Checked}});
            else
                items.append(item->text());
        }
        o["items"] = items;
        o["selected"] = lw->currentRow();
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        o["text"] = QString::number(s->value());
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        o["text"] = QString::number(d->value());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        o["text"] = p->toPlainText();
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        o["text"] = t->toPlainText();
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        o["selected"] = tabs->currentIndex();
    }
    return o;
}

} // namespace

QJsonObject WidgetDriver::describe() const {
    QWidget* window = requireTarget();
    QJsonObject o;
    o["class"] = windowClassName(window);
    o["caption"] = window->windowTitle();
    o["width"] = window->width();
    o["height"] = window->height();
    QJsonArray controls;
    // findChildren is recursive, so nested controls appear in one flat list; windows owned by the
    // target are left out.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Only named controls: the toolkit's inner widgets carry no name or
        // a "qt_" one.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
            w->isWindow())
            continue;
        controls.append(describeControl(w));
    }
    o["controls"] = controls;
    return o;
}

} // namespace mosvik::app

namespace mosvik::app {

void WidgetDriver::sendMouse(QEvent::Type type, Qt::MouseButton button, const QPoint& at) {
    QWidget* window = requireTarget();
    if (!window->isVisible())
        throw DriverError(QStringLiteral("window %1 is not shown").arg(windowClassName(window)));
    QWidget* receiver = nullptr;
    // While a button is held, every event goes to the widget that took the press, even when the
    // point lies outside it.
    if (held_ != Qt::NoButton && mouseGrab_) {
        receiver = mouseGrab_.data();
    } else {
        receiver = window->childAt(at);
        if (!receiver)
            receiver = window;
    }
    // A move with no button held is dropped unless the receiver has mouse tracking on.
    if (type == QEvent::MouseMove && held_ == Qt::NoButton && !receiver->hasMouseTracking())
        return;
    // Points are in target-window coordinates and are mapped through global coordinates into the
    // receiver's.
    const QPoint global = window->mapToGlobal(at);
    const QPointF local = receiver->mapFromGlobal(QPointF(global));
    // held_ is updated before the event is built, so the event's button state includes a new press
    // and excludes a released button.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        held_ |= button;
        mouseGrab_ = receiver;
    } else if (type == QEvent::MouseButtonRelease) {
        held_ &= ~Qt::MouseButtons(button);
    }
    QMouseEvent event(type, local, QPointF(global), button, held_, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
    // The grab ends once every button is up.
    if (held_ == Qt::NoButton)
        mouseGrab_.clear();
}

void WidgetDriver::mousePress(const QPoint& at, Qt::MouseButton button) {
    sendMouse(QEvent::MouseButtonPress, button, at);
}

void WidgetDriver::mouseMove(const QPoint& at) {
    sendMouse(QEvent::MouseMove, Qt::NoButton, at);
}

void WidgetDriver::mouseRelease(const QPoint& at, Qt::MouseButton button) {
    sendMouse(QEvent::MouseButtonRelease, button, at);
}

void WidgetDriver::doubleClick(const QPoint& at) {
    // The toolkit's order: the second press arrives as the double click.
    mousePress(at);
    mouseRelease(at);
    sendMouse(QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    // The double click may close the window; then no release is sent and the held state is just
    // reset, so the next gesture starts clean.
    if (target_ && target_->isVisible())
        mouseRelease(at);
    else
        held_ = Qt::NoButton;
}

void WidgetDriver::rightClick(const QPoint& at) {
    mousePress(at, Qt::RightButton);
    mouseRelease(at, Qt::RightButton);
}

void WidgetDriver::drag(const QPoint& from, const QPoint& to) {
    // The pointer comes to the start first, so whatever follows the pointer
    // (the overlay's grips) knows where it is before the press.
    mouseMove(from);
    mousePress(from);
    // Moves in quarter steps: from (0,0) to (100,40) the points are (25,10), (50,20), (75,30) and
    // (100,40).
    constexpr int Steps = 4;
    for (int i = 1; i <= Steps; ++i)
        mouseMove(from + (to - from) * i / Steps);
    mouseRelease(to);
}

// Takes the last visible QMenu among top-level widgets. Items match by object name or by text with
// every '&' removed, so "&Copy" matches "Copy".
void WidgetDriver::chooseMenuItem(const QString& item) {
    QMenu* open = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
            open = menu;
    if (!open)
        throw DriverError(QStringLiteral("no context menu is open"));
    for (QAction* action : open->actions()) {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        if (action->isSeparator() || (action->objectName() != item && text != item))
            continue;
        if (!action->isEnabled())
            throw DriverError(QStringLiteral("menu item \"%1\" is disabled").arg(item));
        // The menu is hidden before the action triggers, so the action's handler runs with the
        // menu already closed.
        open->hide();
        action->trigger();
        return;
    }
    throw DriverError(QStringLiteral("the open menu has no item \"%1\"").arg(item));
}

} // namespace mosvik::app
