// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/locale_service.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/app_language.h"
#include "services/localization.h"

#include <QJSEngine>
#include <QVariantMap>

// Keeps the chosen language code in memory and in the preferences, and offers it to QML through
// one shared object. At startup init() loads the stored code or falls back to "en". A later choice
// enters through selectLanguage(), which switches Localization and then lets setLanguageCode()
// update, store and announce it.
LocaleService& LocaleService::instance() {
    static LocaleService* service = new LocaleService();
    return *service;
}

LocaleService* LocaleService::create(QQmlEngine*, QJSEngine*) {
    // Otherwise the QML engine could take ownership and delete the object that instance() keeps
    // handing out.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QString LocaleService::desktopLanguage() {
    // gettext's order: LANGUAGE is a list of choices (unless the locale is C), then LC_ALL,
    // LC_MESSAGES and LANG; the first of ours wins.
    QStringList wanted;
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(name);
        if (!locale.isEmpty())
            break;
    }
    if (locale != QLatin1String("C") && locale != QLatin1String("POSIX"))
        wanted << qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    wanted << locale;
    for (const QString& entry : wanted) {
        qsizetype end = 0;
        while (end < entry.size() && entry[end].isLetter())
            ++end;
        const QString code = entry.left(end).toLower();
        if (AppLanguage::isSupported(code))
            return code;
    }
    return QStringLiteral("en");
}

QCoro::Task<> LocaleService::init() {
    // With nothing stored, the desktop's language; it is not stored, so the desktop's next choice is
    // followed too until the user picks one here.
    const QString stored =
        Platform::instance().preferences().getString(pref_keys::localeCode).value_or(desktopLanguage());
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
    // This comes before changed() is emitted, so its listeners find Localization already switched.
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
