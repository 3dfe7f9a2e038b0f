// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/localization.h"

#include "platform/debug_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QTranslator>

namespace {

/// Answers Qt's translation requests from the loader, so qsTrId("key") works in QML.
class JsonTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        // Keys are ours only when asked without a context (qsTrId); Qt's own texts keep theirs.
        if ((context && *context) || !sourceText)
            return {};
        // A null answer for a key in neither file lets Qt ask the next installed translator and
        // finally show the id itself.
        return Localization::instance().lookup(QString::fromUtf8(sourceText));
    }
    // The base class counts as empty until a .qm file is loaded, and Qt sends no LanguageChange
    // event when an empty translator is installed.
    bool isEmpty() const override { return false; }
};

} // namespace

Localization& Localization::instance() {
    static Localization* loader = new Localization();
    return *loader;
}

Localization* Localization::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine would own the singleton and delete it on shutdown, while C++
    // callers still hold references to it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

Localization::Localization() = default;
Localization::~Localization() = default;

QHash<QString, QString> Localization::readFile(const QString& path, QString* error) {
    QHash<QString, QString> texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return texts;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, parseError.errorString());
        return texts;
    }
    const QJsonObject obj = doc.object();
    // Values that are not strings are dropped, so such a key in the active file is answered from
    // the fallback.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (it.value().isString())
            texts.insert(it.key(), it.value().toString());
    return texts;
}

bool Localization::init(const QString& folder, const QString& fallbackLocale) {
    _folder = folder;
    _fallbackLocale = fallbackLocale;
    QString error;
    _fallback = readFile(QStringLiteral("%1/%2.json").arg(folder, fallbackLocale), &error);
    if (_fallback.isEmpty())
        debugLog(QStringLiteral("Localization error: ") + error);
    // Calling init again returns to the fallback language without emitting localeChanged.
    _locale = fallbackLocale;
    _active = _fallback;
    // The translator needs an application object; without one, texts still load and a later init
    // can install it. The null check keeps a repeated call from installing a second one.
    if (!_translator && QCoreApplication::instance()) {
        _translator = std::make_unique<JsonTranslator>();
        QCoreApplication::installTranslator(_translator.get());
    }
    return !_fallback.isEmpty();
}

void Localization::setLocale(const QString& code) {
    if (code == _locale)
        return;
    if (code == _fallbackLocale) {
        _active = _fallback;
    } else {
        QString error;
        // On failure the active table ends up empty, so lookup falls through to the fallback for
        // every key. The code still becomes the current locale below, so asking for it again
        // returns early and does not retry the file.
        _active = readFile(QStringLiteral("%1/%2.json").arg(_folder, code), &error);
        if (_active.isEmpty())
            debugLog(QStringLiteral("Localization error: ") + error);
    }
    // Set before the events and signals below, so that their receivers already read the new
    // locale.
    _locale = code;
    if (_translator) {
        // Re-installing sends the LanguageChange event that widgets and the application engine follow.
        QCoreApplication::removeTranslator(_translator.get());
        QCoreApplication::installTranslator(_translator.get());
    }
    // The pointers turn null when an engine is destroyed, hence the check.
    for (const QPointer<QQmlEngine>& engine : std::as_const(_engines))
        if (engine)
            engine->retranslate();
    Q_EMIT localeChanged();
}

QString Localization::lookup(const QString& key) const {
    if (const auto it = _active.constFind(key); it != _active.constEnd())
        return *it;
    if (const auto it = _fallback.constFind(key); it != _fallback.constEnd())
        return *it;
    return {};
}

QString Localization::tr(const QString& key, const QVariantMap& args) const {
    QString text = lookup(key);
    if (text.isNull())
        text = key;
    // Without arguments the placeholders stay in the text, ready for a later format call.
    return args.isEmpty() ? text : format(text, args);
}

QString Localization::format(const QString& text, const QVariantMap& args) {
    QString out = text;
    // With count = 12, "{count} songs" becomes "12 songs"; a placeholder that has no argument
    // stays as written.
    for (auto it = args.constBegin(); it != args.constEnd(); ++it)
        out.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
    return out;
}

void Localization::attachEngine(QQmlEngine* engine) {
    // Entries of destroyed engines compare equal to null and are pruned here, even when the new
    // engine is null.
    _engines.removeAll(nullptr);
    if (engine && !_engines.contains(engine))
        _engines << engine;
}
