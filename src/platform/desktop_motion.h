// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

typedef struct _GSettingsBackend GSettingsBackend;

/**
 * @brief Whether the desktop asks applications for less motion.
 *
 * GNOME says so with `org.gnome.desktop.interface enable-animations` off, KDE with an animation speed
 * factor of 0 (`AnimationDurationFactor` in the `[KDE]` group of kdeglobals). The Settings portal
 * (org.freedesktop.portal.Settings) is asked first, as a sandbox sees neither GSettings nor the
 * host's kdeglobals; where it does not answer, both are read directly. Each is followed afterwards;
 * a desktop that has none of them never asks. The portal's colour scheme comes with it.
 */
class DesktopMotionSetting : public QObject {
    Q_OBJECT

public:
    /// @p gnomeBackend: where GNOME's setting is read (tests pass a memory backend); the desktop's own
    /// when null.
    /// @p bus: where the Settings portal is asked (tests pass a private one).
    explicit DesktopMotionSetting(QObject* parent = nullptr, GSettingsBackend* gnomeBackend = nullptr,
                                  QDBusConnection bus = QDBusConnection::sessionBus());
    ~DesktopMotionSetting() override;

    bool reduced() const { return _reduced; }

    /// The desktop's colour scheme as the portal tells it (org.freedesktop.appearance color-scheme).
    enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };
    ColorScheme colorScheme() const { return _colorScheme; }
    /// True once the portal has answered for animations (then it alone decides).
    bool portalAnswered() const { return _portalReduced.has_value(); }

    /// True when the kdeglobals text @p text sets the animation speed factor to 0.
    static bool kdeAsksForLessMotion(const QString& text);
    /// The kdeglobals file the user's KDE writes (it need not exist).
    static QString kdeGlobalsPath();

Q_SIGNALS:
    void changed();
    void colorSchemeChanged();

private Q_SLOTS:
    void _onPortalSetting(const QDBusMessage& message);

private:
    void _refresh();
    void _watchKde();
    void _askPortal(const QString& nameSpace, const QString& key, bool readOne = true);
    void _takePortalValue(const QString& nameSpace, const QString& key, const QVariant& value);

    struct GnomeSetting;
    std::unique_ptr<GnomeSetting> _gnome; ///< absent where GNOME's schema is not installed
    QFileSystemWatcher _kdeWatcher;
    QString _kdePath;
    bool _reduced = false;
    QDBusConnection _bus;
    std::optional<bool> _portalReduced;
    ColorScheme _colorScheme = ColorScheme::noPreference;
};
