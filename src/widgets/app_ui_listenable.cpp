// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/app_ui_listenable.h"

#include "services/font_provider.h"
#include "services/locale_service.h"
#include "theme/app_theme_manager.h"

#include <QJSEngine>

// Merges the change signals of the theme manager and the locale service into one signal with a
// counter, and answers font and layout questions for the current language. No answer is stored:
// each getter asks the locale service or the font provider when read, so views only need the
// signal to know when to read again.
AppUiListenable& AppUiListenable::instance() {
    static AppUiListenable* listenable = new AppUiListenable();
    return *listenable;
}

AppUiListenable* AppUiListenable::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine could delete the object, which C++ callers of instance() also
    // use.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

AppUiListenable::AppUiListenable() {
    connect(&AppThemeManager::instance(), &AppThemeManager::changed, this, &AppUiListenable::_notify);
    connect(&LocaleService::instance(), &LocaleService::changed, this, &AppUiListenable::_notify);
}

void AppUiListenable::_notify() {
    // Raised before the signal, so a binding that re-evaluates on it reads the new count.
    ++_revision;
    Q_EMIT changed();
}

QString AppUiListenable::languageCode() const {
    return LocaleService::instance().locale();
}

QString AppUiListenable::fontFamily() const {
    return FontProvider::familyFor(languageCode());
}

double AppUiListenable::lineHeight() const {
    return FontProvider::lineHeightFor(languageCode());
}

qreal AppUiListenable::inkShift(const QFont& font, const QString& text, qreal boxCentreBelowBaseline) const {
    // With the box centre at -4 (above the baseline) and the ink centre at -6, the result is 2:
    // the label moves down by 2.
    return boxCentreBelowBaseline - FontProvider::inkCentreBelowBaseline(font, text);
}

qreal AppUiListenable::inkAboveBaseline(const QFont& font, const QString& text) const {
    return FontProvider::inkAboveBaseline(font, text);
}

bool AppUiListenable::layoutMirrored() const {
    return LocaleService::instance().rightToLeft();
}
