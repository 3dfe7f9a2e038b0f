// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/locale_service.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/app_language.h"
#include "services/localization.h"

#include <QJSEngine>
#include <QVariantMap>

LocaleService& LocaleService::instance() {
    static LocaleService* service = new LocaleService();
    return *service;
}

LocaleService* LocaleService::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QCoro::Task<> LocaleService::init() {
    const QString stored =
        Platform::instance().preferences().getString(pref_keys::localeCode).value_or(QStringLiteral("en"));
    // A code from another build stays stored until the user picks a language; we just ignore it.
    _locale = AppLanguage::isSupported(stored) ? stored : QStringLiteral("en");
    co_return;
}

QCoro::Task<> LocaleService::setLanguageCode(QString code) {
    if (!AppLanguage::isSupported(code) || code == _locale)
        co_return;
    _locale = code;
    if (!Platform::instance().preferences().setString(pref_keys::localeCode, code))
        debugLog(QStringLiteral("Locale save error: the language could not be stored"));
    Q_EMIT changed();
}

void LocaleService::selectLanguage(const QString& code) {
    if (!AppLanguage::isSupported(code))
        return;
    Localization::instance().setLocale(code);
    fireAndForget(setLanguageCode(code), QStringLiteral("Locale change error: "));
}

bool LocaleService::rightToLeft() const {
    return AppLanguage::byCode(_locale).rightToLeft;
}

QVariantList LocaleService::languages() const {
    QVariantList list;
    for (const AppLanguage& l : AppLanguage::all())
        list << QVariantMap{{QStringLiteral("code"), l.code},
                            {QStringLiteral("nativeName"), l.nativeName},
                            {QStringLiteral("englishName"), l.englishName}};
    return list;
}
