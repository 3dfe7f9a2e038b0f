// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/desktop_settings.h"

#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/preferences_store.h"

#include <QJSEngine>

// Keeps four desktop switches in the preferences store and offers them to QML as properties.
// Getters go through read(), which supplies the default when nothing is stored, and setters go
// through store(), which writes and then emits the one changed() signal all four properties share.
DesktopSettings& DesktopSettings::instance() {
    static DesktopSettings* s = new DesktopSettings();
    return *s;
}

DesktopSettings* DesktopSettings::create(QQmlEngine*, QJSEngine*) {
    DesktopSettings* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

namespace {

bool read(const pref_keys::Key& key, bool fallback) {
    return Platform::instance().preferences().getBool(key).value_or(fallback);
}

} // namespace

void DesktopSettings::store(const char* key, bool on) {
    // A refused write is only logged; changed() still follows, so bound switches read the store
    // again and fall back to the value it holds.
    if (!Platform::instance().preferences().setBool(QString::fromLatin1(key), on))
        debugLog(QStringLiteral("Desktop setting error: %1 not stored").arg(QString::fromLatin1(key)));
    Q_EMIT changed();
}

bool DesktopSettings::songNotifications() const {
    return read(pref_keys::songNotifications, true);
}
void DesktopSettings::setSongNotifications(bool on) {
    // Compared with the effective value, default included: setting true while nothing is stored
    // writes nothing.
    if (on != songNotifications())
        store(pref_keys::songNotifications.name, on);
}

bool DesktopSettings::keepAwake() const {
    return read(pref_keys::keepAwake, true);
}
void DesktopSettings::setKeepAwake(bool on) {
    if (on != keepAwake())
        store(pref_keys::keepAwake.name, on);
}

bool DesktopSettings::trayIcon() const {
    return read(pref_keys::trayIcon, true);
}
void DesktopSettings::setTrayIcon(bool on) {
    if (on != trayIcon())
        store(pref_keys::trayIcon.name, on);
}

bool DesktopSettings::closeToTray() const {
    return read(pref_keys::closeToTray, false);
}
void DesktopSettings::setCloseToTray(bool on) {
    if (on != closeToTray())
        store(pref_keys::closeToTray.name, on);
}
