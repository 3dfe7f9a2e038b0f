// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QQmlEngine;
class QJSEngine;

/// Remembers the interface language (key "app_locale_code") and tells the UI when it changes.
class LocaleService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    static LocaleService& instance();
    static LocaleService* create(QQmlEngine*, QJSEngine*);

    /// Reads the stored language; an absent or unknown code means English. Does not notify.
    QCoro::Task<> init();
    /**
     * @brief Switches to @p code and stores it.
     *
     * Codes outside the language table and the current code change nothing, store nothing and
     * notify nobody.
     */
    QCoro::Task<> setLanguageCode(QString code);
    /// QML's form of setLanguageCode: switches the translations first, then the stored language.
    Q_INVOKABLE void selectLanguage(const QString& code);

    /// The current language code ("en" until init reads another).
    QString locale() const { return _locale; }
    /// The desktop's language when it is one of ours (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), else "en".
    static QString desktopLanguage();
    bool rightToLeft() const;
    /// The language table for pickers: maps of code, nativeName and englishName.
    QVariantList languages() const;

    /// Test hook: back to English without notifying.
    void resetForTest() { _locale = QStringLiteral("en"); }

Q_SIGNALS:
    void changed();

private:
    LocaleService() = default;
    QString _locale = QStringLiteral("en");
};
