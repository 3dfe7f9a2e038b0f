// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;
class QTranslator;

/**
 * @brief The localization loader: one JSON file of key → text per language, English as fallback.
 *
 * Texts may hold named placeholders in braces ("{count} songs"). A counted text is an object of its
 * plural forms, one per category of the language's rule: "songs_count": {"one": "{count} song",
 * "other": "{count} songs"}; asked without a count it answers its "other" form, so a plain lookup of
 * such a key keeps working. The loader is also installed as the application's translator, so QML's
 * qsTrId("key") answers from the active file, qsTrId("key", n) picks the form for n, and every such
 * binding is re-evaluated when the language changes. In QML:
 *
 *     text: qsTrId("tab_radio")
 *     text: I18n.format(qsTrId("songs_count", model.count), {count: model.count})
 *
 * (I18n.tr("key") and I18n.plural("key", n) answer the same texts but, being plain calls, are not
 * re-evaluated by themselves.)
 */
class Localization : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(I18n)
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)

public:
    static Localization& instance();
    ~Localization() override;
    static Localization* create(QQmlEngine*, QJSEngine*);

    /**
     * @brief Loads the fallback language from @p folder (a resource or file folder) and installs the
     * translator. Answers false when the fallback file cannot be read.
     */
    bool init(const QString& folder = QStringLiteral(":/assets/translations"),
              const QString& fallbackLocale = QStringLiteral("en"));
    /// Switches the active file; a language without a readable file answers in the fallback.
    void setLocale(const QString& code);
    QString locale() const { return _locale; }
    QString fallbackLocale() const { return _fallbackLocale; }

    /// The text of @p key in the active language, else the fallback, else the key itself.
    Q_INVOKABLE QString tr(const QString& key, const QVariantMap& args = {}) const;
    /// The form of @p key for @p count in the active language (else the fallback's form for it), with
    /// the placeholders of @p args and "{count}" (unless @p args names it) replaced.
    Q_INVOKABLE QString plural(const QString& key, qint64 count, const QVariantMap& args = {}) const;
    /// The plural category ("one" or "other") of @p count in the language @p code, by the language's
    /// cardinal rule; unknown languages follow English.
    static QString pluralCategory(const QString& code, qint64 count);
    /// @p text with every "{name}" replaced by the argument of that name.
    Q_INVOKABLE static QString format(const QString& text, const QVariantMap& args);
    /// @p artist as a view shows it: the stand-ins kept for a missing artist (nothing, the scanner's
    /// "<unknown>", the stored "Unknown Artist") read as @p unknown, the caller's translated text.
    Q_INVOKABLE static QString artistOr(const QString& artist, const QString& unknown);
    /// The texts of one translation file (for checks over the files). The forms of a counted text are
    /// given as "key.one", "key.other" …, and "key" itself as its "other" form.
    static QHash<QString, QString> readFile(const QString& path, QString* error = nullptr);

    /// Engines whose translated bindings are refreshed on a language change.
    void attachEngine(QQmlEngine* engine);
    /// The text of @p key, or an empty string when neither file holds it.
    QString lookup(const QString& key) const;
    /// The form of @p key for @p count, or an empty string when neither file holds the key.
    QString lookup(const QString& key, qint64 count) const;

Q_SIGNALS:
    void localeChanged();

private:
    Localization();
    QString _folder;
    QString _locale = QStringLiteral("en");
    QString _fallbackLocale = QStringLiteral("en");
    QHash<QString, QString> _active;
    QHash<QString, QString> _fallback;
    std::unique_ptr<QTranslator> _translator;
    QList<QPointer<QQmlEngine>> _engines;
};

/// The text of @p key in the user's language with its named arguments: the short form C++ callers use.
inline QString translated(const char* key, const QVariantMap& args = {}) {
    return Localization::instance().tr(QString::fromLatin1(key), args);
}

/// @p artist as a view shows it, in the user's language when it stands for a missing one.
inline QString shownArtist(const QString& artist) {
    return Localization::artistOr(artist, translated("unknown_artist"));
}
