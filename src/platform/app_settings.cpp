// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_settings.h"

#include "platform/debug_log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

const QList<QPair<QString, QString>>& AppSettings::defaults() {
    static const QList<QPair<QString, QString>> d = {
        // where the preferences store, caches and the log live; empty: the user's data folder
        {QStringLiteral("data_dir"), QString()},
        // GStreamer sink element description; empty: the desktop default output
        {QStringLiteral("audio_sink"), QString()},
        // user agent and accept header sent with every stream request
        {QStringLiteral("stream_user_agent"), QStringLiteral("TembroPlayer/1.0 (Windows)")},
        {QStringLiteral("stream_accept"), QStringLiteral("*/*")},
        // online services
        {QStringLiteral("account_base_url"), QStringLiteral("https://tembroplayer.com")},
        // the radio directory: its mirrors, tried in order, and the user agent sent to them
        {QStringLiteral("radio_user_agent"), QStringLiteral("TembroPlayer/1.0")},
        {QStringLiteral("radio_mirrors"),
         QStringLiteral("https://de1.api.radio-browser.info,https://nl1.api.radio-browser.info,"
                        "https://at1.api.radio-browser.info")},
        {QStringLiteral("itunes_base_url"), QStringLiteral("https://itunes.apple.com")},
        {QStringLiteral("lrclib_base_url"), QStringLiteral("https://lrclib.net")},
        // sent with every lyrics lookup; names the app and its version, as the lyrics service asks
        {QStringLiteral("lyrics_user_agent"),
         QStringLiteral("TembroPlayer/1.0.0 lyrics (https://tembroplayer.com)")},
        // the store: its web address (app and developer pages are built under it), this app's id
        // there and the maker's developer id
        {QStringLiteral("store_base_url"), QStringLiteral("https://play.google.com")},
        {QStringLiteral("store_app_id"), QStringLiteral("com.tembrolabs.tembroplayer")},
        {QStringLiteral("store_developer_id"), QStringLiteral("Tembro+Labs")},
        {QStringLiteral("privacy_url"), QStringLiteral("https://tembroplayer.com/privacy")},
        // Qt Quick's renderer: auto (software without a GPU, else accelerated), software or accelerated
        {QStringLiteral("renderer"), QStringLiteral("auto")},
        // network interfaces to look for TVs and speakers on, comma-separated; empty: every active one
        {QStringLiteral("cast_interfaces"), QString()},
    };
    return d;
}

AppSettings& AppSettings::instance() {
    static AppSettings s;
    return s;
}

AppSettings::AppSettings() {
    reload();
}

QString AppSettings::configDir() {
    const QString env = qEnvironmentVariable("TEMBRO_CONFIG_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tembro-player");
}

QString AppSettings::defaultDataDir() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/tembro-player"));
}

QString AppSettings::dataDir() {
    const QString setting = instance().value(QStringLiteral("data_dir"));
    QString dir;
    if (setting.isEmpty()) {
        dir = defaultDataDir();
    } else if (setting == QLatin1String("~")) {
        dir = QDir::homePath();
    } else if (setting.startsWith(QLatin1String("~/"))) {
        dir = QDir::homePath() + setting.mid(1);
    } else {
        // A relative folder would otherwise follow whatever folder the player was started from.
        dir = QDir::isAbsolutePath(setting) ? setting : QDir::homePath() + QLatin1Char('/') + setting;
    }
    dir = QDir::cleanPath(dir);
    static QString logged;
    if (dir != logged) {
        logged = dir;
        debugLog(QStringLiteral("Data folder: ") + dir);
    }
    return dir;
}

void AppSettings::reload() {
    _file.clear();
    QFile f(QDir(configDir()).filePath(QStringLiteral("settings.json")));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    // A settings file is a few lines; a huge one is a mistake (or a trap) and is not read into memory.
    constexpr qint64 maxSettingsBytes = 1024 * 1024;
    if (f.size() > maxSettingsBytes) {
        debugLog(QStringLiteral("Settings error: ") + f.fileName() +
                 QStringLiteral(": the file is larger than 1 MB (%1 bytes); its settings are ignored")
                     .arg(f.size()));
        return;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (!doc.isObject()) {
        // Valid JSON of the wrong shape parses without an error of its own to report.
        const QString why = err.error != QJsonParseError::NoError
                                ? err.errorString() + QStringLiteral(" at offset %1").arg(err.offset)
                                : QStringLiteral("the file holds no JSON object; its settings are ignored");
        debugLog(QStringLiteral("Settings error: ") + f.fileName() + QStringLiteral(": ") + why);
        return;
    }
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // A list (the radio mirrors, say) may be written as a JSON array.
        if (it.value().isArray()) {
            QStringList parts;
            for (const QJsonValue& e : it.value().toArray())
                parts << e.toVariant().toString();
            _file.insert(it.key(), parts.join(QLatin1Char(',')));
        } else {
            _file.insert(it.key(), it.value().toVariant().toString());
        }
    }
}

void AppSettings::setOverride(const QString& name, const QString& value) {
    if (value.isEmpty())
        _overrides.remove(name);
    else
        _overrides.insert(name, value);
}

QString AppSettings::value(const QString& name) const {
    if (auto it = _overrides.find(name); it != _overrides.end())
        return *it;
    const QByteArray envName = "TEMBRO_" + name.toUpper().toUtf8();
    if (qEnvironmentVariableIsSet(envName.constData()))
        return qEnvironmentVariable(envName.constData());
    if (auto it = _file.find(name); it != _file.end())
        return *it;
    for (const auto& [key, def] : defaults())
        if (key == name)
            return def;
    return {};
}

QStringList AppSettings::list(const QString& name) const {
    QStringList out;
    for (const QString& part : value(name).split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}
