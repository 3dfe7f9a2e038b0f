// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/app_language.h"

// Keeps the supported interface languages in one fixed table, which the other lookups walk from
// the top. Codes are compared exactly, so "EN" or "en_US" does not match "en".
const QList<AppLanguage>& AppLanguage::all() {
    static const QList<AppLanguage> table = {
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English"), false},
        {QStringLiteral("hi"), QStringLiteral("हिंदी"), QStringLiteral("Hindi"), false},
        {QStringLiteral("mr"), QStringLiteral("मराठी"), QStringLiteral("Marathi"), false},
        {QStringLiteral("gu"), QStringLiteral("ગુજરાતી"), QStringLiteral("Gujarati"), false},
        {QStringLiteral("ur"), QStringLiteral("اردو"), QStringLiteral("Urdu"), true},
        {QStringLiteral("pa"), QStringLiteral("ਪੰਜਾਬੀ"), QStringLiteral("Punjabi"), false},
    };
    return table;
}

QStringList AppLanguage::codes() {
    QStringList codes;
    for (const AppLanguage& l : all())
        codes << l.code;
    return codes;
}

bool AppLanguage::isSupported(const QString& code) {
    for (const AppLanguage& l : all())
        if (l.code == code)
            return true;
    return false;
}

AppLanguage AppLanguage::byCode(const QString& code) {
    for (const AppLanguage& l : all())
        if (l.code == code)
            return l;
    // The fallback is whichever entry stands first, so English must stay at the top of the table:
    // byCode("fr") matches nothing and returns the "en" entry.
    return all().first();
}
