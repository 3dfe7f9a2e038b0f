// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/// The switches of the player's place on the desktop: a notification when the song changes, keeping
/// the computer awake while playing, the tray icon and closing to it. Kept in the preferences store;
/// each reads the store on every call, so a reset store is seen at once.
class DesktopSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool songNotifications READ songNotifications WRITE setSongNotifications NOTIFY changed)
    Q_PROPERTY(bool keepAwake READ keepAwake WRITE setKeepAwake NOTIFY changed)
    Q_PROPERTY(bool trayIcon READ trayIcon WRITE setTrayIcon NOTIFY changed)
    Q_PROPERTY(bool closeToTray READ closeToTray WRITE setCloseToTray NOTIFY changed)
public:
    static DesktopSettings& instance();
    static DesktopSettings* create(QQmlEngine*, QJSEngine*);

    /// On unless the user turned it off.
    bool songNotifications() const;
    void setSongNotifications(bool on);
    /// On unless the user turned it off.
    bool keepAwake() const;
    void setKeepAwake(bool on);
    /// On unless the user turned it off.
    bool trayIcon() const;
    void setTrayIcon(bool on);
    /// Off unless the user turned it on: closing the window quits, as it always did.
    bool closeToTray() const;
    void setCloseToTray(bool on);

Q_SIGNALS:
    void changed();

private:
    DesktopSettings() = default;
    void store(const char* key, bool on);
};
