// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// One supported interface language.
struct AppLanguage {
    QString code;       ///< two-letter language code
    QString nativeName; ///< the name in its own script
    QString englishName;
    bool rightToLeft = false;

    /// The six languages in table order: the order of the supported locales and the settings list.
    static const QList<AppLanguage>& all();
    static QStringList codes();
    static bool isSupported(const QString& code);
    /// The entry of @p code, or English when it is not supported.
    static AppLanguage byCode(const QString& code);
};
