// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <memory>

typedef struct _GSettingsBackend GSettingsBackend;

/**
 * @brief Whether the desktop asks applications for less motion.
 *
 * GNOME says so with `org.gnome.desktop.interface enable-animations` off, KDE with an animation speed
 * factor of 0 (`AnimationDurationFactor` in the `[KDE]` group of kdeglobals). Both are read when the
 * object is made and followed afterwards; a desktop that has neither setting never asks.
 */
class DesktopMotionSetting : public QObject {
    Q_OBJECT

public:
    /// @p gnomeBackend: where GNOME's setting is read (tests pass a memory backend); the desktop's own
    /// when null.
    explicit DesktopMotionSetting(QObject* parent = nullptr, GSettingsBackend* gnomeBackend = nullptr);
    ~DesktopMotionSetting() override;

    bool reduced() const { return _reduced; }

    /// True when the kdeglobals text @p text sets the animation speed factor to 0.
    static bool kdeAsksForLessMotion(const QString& text);
    /// The kdeglobals file the user's KDE writes (it need not exist).
    static QString kdeGlobalsPath();

Q_SIGNALS:
    void changed();

private:
    void _refresh();
    void _watchKde();

    struct GnomeSetting;
    std::unique_ptr<GnomeSetting> _gnome; ///< absent where GNOME's schema is not installed
    QFileSystemWatcher _kdeWatcher;
    QString _kdePath;
    bool _reduced = false;
};
