// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme/theme_controller.h"

#include "platform/platform.h"
#include "platform/preference_keys.h"

#include <QJSEngine>

#include <variant>

// Holds the chosen theme type and keeps it in the preferences by name. load() fills it at startup
// without a signal; later choices pass through setCurrent(), which stores them and notifies.
ThemeController& ThemeController::instance() {
    static ThemeController* controller = new ThemeController();
    return *controller;
}

ThemeController* ThemeController::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QCoro::Task<> ThemeController::load() {
    PreferencesStore& prefs = Platform::instance().preferences();
    const QString key = pref_keys::selectedTheme;
    const std::optional<PrefValue> raw = prefs.getRaw(key);
    if (!raw) {
        _current = AppThemeType::sakura;
        co_return;
    }
    if (const QString* name = std::get_if<QString>(&*raw)) {
        _current = appThemeTypeFromName(*name).value_or(AppThemeType::stars);
    } else if (const int64_t* index = std::get_if<int64_t>(&*raw)) {
        // Older builds stored the picker index; move it to the name form once it is understood.
        if (const auto type = appThemeTypeFromIndex(*index)) {
            _current = *type;
            (void)prefs.setString(key,
                                  appThemeTypeName(*type)); // unsaved, the old form is read again next time
        }
    } else {
        _current = AppThemeType::sakura;
    }
    co_return;
}

void ThemeController::setCurrent(AppThemeType type) {
    if (type == _current)
        return;
    _current = type;
    // A failed write is not reported: the theme still applies for this run.
    (void)Platform::instance().preferences().setString(pref_keys::selectedTheme, appThemeTypeName(type));
    Q_EMIT changed();
}

void ThemeController::setCurrentName(const QString& name) {
    if (const auto type = appThemeTypeFromName(name))
        setCurrent(*type);
}
