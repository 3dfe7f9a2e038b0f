// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/button_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Turns an Enter press on a focused, usable Qt Quick button into a Space press sent to the window,
// and the matching release into a Space release. The filter remembers the pressed button in
// between, so a release is translated only when its press was. The synthetic Space passes through
// the same filter, fails the Enter test there and goes on to the window.
bool isEnter(const QKeyEvent* key) {
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

bool isButton(const QQuickItem* item) {
    return item && item->isEnabled() && item->isVisible() && item->inherits("QQuickAbstractButton");
}

} // namespace

ButtonKeys::ButtonKeys(QQuickWindow* window) : QObject(window), _window(window) {}

void ButtonKeys::install(QQuickWindow* window) {
    if (window)
        window->installEventFilter(new ButtonKeys(window));
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!isEnter(key))
        return false;
    if (event->type() == QEvent::KeyPress) {
        if (key->isAutoRepeat() && _pressed)
            return true; // held down: the button stays pressed, as it does under a held Space
        QQuickItem* focus = _window->activeFocusItem();
        if (!isButton(focus))
            return false;
        _pressed = focus;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(_window, &space);
        return true;
    }
    // An Enter whose press was left alone keeps its own release too.
    if (!_pressed)
        return false;
    // Cleared before sending, so handlers that run on the click find no press under way.
    _pressed = nullptr;
    QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(_window, &space);
    return true;
}
