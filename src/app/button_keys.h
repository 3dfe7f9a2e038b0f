// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

/**
 * @brief Enter (and the keypad's Enter) presses the focused button as Space does.
 *
 * Qt Quick's buttons answer Space alone on this platform, so without this a keyboard user's Enter
 * reached only the few controls that handled it themselves. The key becomes a Space press on the way
 * in, so the button goes down with the key and clicks when it comes up, exactly as with Space, and a
 * control's own Space handling (a chip choosing itself on the press) is the one that runs. Other
 * items (text fields, lists) get their Enter untouched.
 */
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    /// Watches the keys of @p window for as long as the window lives.
    static void install(QQuickWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonKeys(QQuickWindow* window);
    QQuickWindow* _window;
    /// The button that an Enter still held down pressed.
    QPointer<QQuickItem> _pressed;
};
