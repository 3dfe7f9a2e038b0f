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
    // Qt passes -1 for n when no count was given, so qsTrId("key") takes the plain look-up and
    // qsTrId("key", 0) the counted one. A null answer means the key is unknown here, and Qt goes
    // on to the next translator.
    QString translate(const char* context, const char* sourceText, const char*, int n) const override {
        // Keys are ours only when asked without a context (qsTrId); Qt's own texts keep theirs.
        if ((context && *context) || !sourceText)
            return {};
        const QString key = QString::fromUtf8(sourceText);
        return n >= 0 ? Localization::instance().lookup(key, n) : Localization::instance().lookup(key);
    }
    // Nothing is loaded into the base class, so it would call itself empty, and installTranslator
    // sends no LanguageChange event for an empty translator.
    bool isEmpty() const override { return false; }
};

/// The categories a counted text may give, as CLDR names them.
const char* const kPluralCategories[] = {"zero", "one", "two", "few", "many", "other"};

/// The cardinal rules of the supported languages for whole numbers (CLDR): every one of them has only
/// "one" and "other", and they differ in whether 0 is "one".
struct PluralRule {
    const char* code;
    bool zeroIsOne;
};
constexpr PluralRule kPluralRules[] = {
    {"en", false}, {"hi", true}, {"mr", false}, {"gu", true}, {"ur", false}, {"pa", true},
};

} // namespace

Localization& Localization::instance() {
    static Localization* loader = new Localization();
    return *loader;
}

// The engine would otherwise take ownership of the object this factory returns and delete it at
// its own end, while C++ callers still reach the same object through instance().
Localization* Localization::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

Localization::Localization() = default;
Localization::~Localization() = default;

// On failure the map stays empty and @p error, when given, receives the reason; a file that is
// read leaves @p error untouched. Values that are neither a string nor an object are skipped.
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
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.value().isString()) {
            texts.insert(it.key(), it.value().toString());
        } else if (it.value().isObject()) {
            const QJsonObject forms = it.value().toObject();
            for (const char* category : kPluralCategories) {
                const QJsonValue form = forms.value(QLatin1String(category));
                if (form.isString())
                    texts.insert(it.key() + QLatin1Char('.') + QLatin1String(category), form.toString());
            }
            if (forms.value(QLatin1String("other")).isString())
                texts.insert(it.key(), forms.value(QLatin1String("other")).toString());
        }
    }
    return texts;
}

// Must come before the first switch to another language, since setLocale builds its path from the
// folder kept here. It puts the active language back to the fallback without emitting
// localeChanged.
bool Localization::init(const QString& folder, const QString& fallbackLocale) {
    _folder = folder;
    _fallbackLocale = fallbackLocale;
    QString error;
    _fallback = readFile(QStringLiteral("%1/%2.json").arg(folder, fallbackLocale), &error);
    if (_fallback.isEmpty())
        debugLog(QStringLiteral("Localization error: ") + error);
    _locale = fallbackLocale;
    _active = _fallback;
    // One translator is enough, as it reads the singleton's current texts; a second init keeps it.
    // Without an application object none is made, and the look-ups still work by themselves.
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
        _active = readFile(QStringLiteral("%1/%2.json").arg(_folder, code), &error);
        if (_active.isEmpty())
            debugLog(QStringLiteral("Localization error: ") + error);
    }
    // Set together with the new texts before anyone is told: the counted look-up takes its plural
    // rule from _locale, and the bindings refreshed below ask for their texts at once.
    _locale = code;
    if (_translator) {
        // Re-installing sends the LanguageChange event that widgets and the application engine follow.
        QCoreApplication::removeTranslator(_translator.get());
        QCoreApplication::installTranslator(_translator.get());
    }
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

// @p code must match a table entry exactly. The sign of the count is ignored: -1 gives "one" just
// as 1 does. For 0, "hi" gives "one" and "en" gives "other"; 2 gives "other" in both.
QString Localization::pluralCategory(const QString& code, qint64 count) {
    bool zeroIsOne = false;
    for (const PluralRule& rule : kPluralRules) {
        if (code == QLatin1String(rule.code))
            zeroIsOne = rule.zeroIsOne;
    }
    const qint64 n = count < 0 ? -count : count;
    return n == 1 || (n == 0 && zeroIsOne) ? QStringLiteral("one") : QStringLiteral("other");
}

QString Localization::lookup(const QString& key, qint64 count) const {
    // A file that gives a plain text for the key (older files did) answers with it for every count.
    auto form = [&](const QHash<QString, QString>& texts, const QString& code) -> QString {
        const auto it = texts.constFind(key + QLatin1Char('.') + pluralCategory(code, count));
        if (it != texts.constEnd())
            return *it;
        return texts.value(key);
    };
    // Each table is asked with its own language's rule. With "hi" active and a key that only "en"
    // holds, a count of 0 looks for "key.one" in the active texts but for "key.other" in the
    // fallback.
    QString text = form(_active, _locale);
    if (text.isNull())
        text = form(_fallback, _fallbackLocale);
    return text;
}

QString Localization::plural(const QString& key, qint64 count, const QVariantMap& args) const {
    QString text = lookup(key, count);
    if (text.isNull())
        text = key;
    // A caller may pass its own "count", such as a number already grouped for display; the form is
    // still chosen by the numeric @p count.
    QVariantMap all = args;
    if (!all.contains(QStringLiteral("count")))
        all.insert(QStringLiteral("count"), count);
    return format(text, all);
}

QString Localization::tr(const QString& key, const QVariantMap& args) const {
    QString text = lookup(key);
    if (text.isNull())
        text = key;
    return args.isEmpty() ? text : format(text, args);
}

QString Localization::format(const QString& text, const QVariantMap& args) {
    QString out = text;
    for (auto it = args.constBegin(); it != args.constEnd(); ++it)
        out.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
    return out;
}

void Localization::attachEngine(QQmlEngine* engine) {
    // The list does not own the engines: a destroyed one leaves a null QPointer, which is removed
    // here. An engine is kept once, so that it is retranslated once per change.
    _engines.removeAll(nullptr);
    if (engine && !_engines.contains(engine))
        _engines << engine;
}

QString Localization::artistOr(const QString& artist, const QString& unknown) {
    // Trimming serves the comparison only; a real name is returned with its own spaces.
    const QString trimmed = artist.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("<unknown>") ||
        trimmed == QLatin1String("Unknown Artist"))
        return unknown;
    return artist;
}
