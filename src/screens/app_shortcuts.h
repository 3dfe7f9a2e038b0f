// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

class QJSEngine;
class QQmlEngine;

/// What the window's keyboard shortcuts do: quit, open files, add a folder, skip, change the volume.
/// The shortcuts themselves and their overlay are in the app root's view.
class AppShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AppShortcuts& instance();
    static AppShortcuts* create(QQmlEngine*, QJSEngine*);

    /// One step of Ctrl+Up and Ctrl+Down.
    static constexpr double kVolumeStep = 0.05;

    /// Quits as the settings page's exit does (playback paused first, so the position is kept).
    Q_INVOKABLE void quit();
    Q_INVOKABLE void openFiles();
    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    /// Up or down by one step; up stops at full volume unless the boost is above it already.
    Q_INVOKABLE void changeVolume(int steps);

    /// Playback paused (the position stored), then the window closes and the program ends.
    static QCoro::Task<> quitKeepingPosition();
    /// Called first by every quit; the desktop integration uses it to let the close through.
    std::function<void()> beforeQuit;

private:
    AppShortcuts() = default;
};
