// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme/app_theme_manager.h"

#include "platform/async.h"
#include "theme/theme_controller.h"

#include <QJSEngine>

// Keeps the theme object that matches the controller's type and tells QML when to read it again. A
// change made in ThemeController arrives through its signal; one made here goes to the controller
// first and is then published. The controller's load() sends no signal, so it has to finish before
// this singleton is first used.
AppThemeManager& AppThemeManager::instance() {
    static AppThemeManager* manager = new AppThemeManager();
    return *manager;
}

AppThemeManager* AppThemeManager::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

AppThemeManager::AppThemeManager() {
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AppThemeManager::_onThemeChanged);
    _current = appThemeFor(ThemeController::instance().current());
}

void AppThemeManager::_onThemeChanged() {
    _current = appThemeFor(ThemeController::instance().current());
    Q_EMIT changed();
}

// A new type emits changed() twice, once through _onThemeChanged() and once here; the current type
// emits it once.
QCoro::Task<> AppThemeManager::changeTheme(AppThemeType type) {
    ThemeController::instance().setCurrent(type);
    _current = appThemeFor(type);
    Q_EMIT changed();
    co_return;
}

void AppThemeManager::changeThemeByName(const QString& name) {
    if (const auto type = appThemeTypeFromName(name))
        fireAndForget(changeTheme(*type), QStringLiteral("Theme change error: "));
}
