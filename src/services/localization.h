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
 * Texts may hold named placeholders in braces ("{count} songs"). The loader is also installed as the
 * application's translator, so QML's qsTrId("key") answers from the active file and every such binding
 * is re-evaluated when the language changes. In QML:
 *
 *     text: qsTrId("tab_radio")
 *     text: I18n.format(qsTrId("songs_count"), {count: model.count})
 *
 * (I18n.tr("key") answers the same text but, being a plain call, is not re-evaluated by itself.)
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
    /// @p text with every "{name}" replaced by the argument of that name.
    Q_INVOKABLE static QString format(const QString& text, const QVariantMap& args);
    /// The raw texts of one translation file (for checks over the files).
    static QHash<QString, QString> readFile(const QString& path, QString* error = nullptr);

    /// Engines whose translated bindings are refreshed on a language change.
    void attachEngine(QQmlEngine* engine);
    /// The text of @p key, or an empty string when neither file holds it.
    QString lookup(const QString& key) const;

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
