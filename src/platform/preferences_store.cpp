// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/preferences_store.h"

#include "platform/app_settings.h"
#include "platform/debug_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <sqlite3.h>

// ---- in memory ----

std::optional<PrefValue> MemoryPreferencesStore::getRaw(const QString& key) const {
    auto it = _values.find(key);
    if (it == _values.end())
        return std::nullopt;
    return *it;
}

bool MemoryPreferencesStore::set(const QString& key, const PrefValue& value) {
    if (failWrites)
        return false;
    _values.insert(key, value);
    return true;
}

bool MemoryPreferencesStore::remove(const QString& key) {
    if (failWrites)
        return false;
    _values.remove(key);
    return true;
}

bool MemoryPreferencesStore::containsKey(const QString& key) const {
    return _values.contains(key);
}

QStringList MemoryPreferencesStore::keys() const {
    return _values.keys();
}

bool MemoryPreferencesStore::clear() {
    if (failWrites)
        return false;
    _values.clear();
    return true;
}

// ---- SQLite ----

namespace {

enum StoredType { kText = 0, kInt = 1, kBool = 2, kDouble = 3, kList = 4 };

QString sqliteError(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database");
}

QByteArray encodeList(const QStringList& list) {
    return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
}

std::optional<QStringList> decodeList(const QByteArray& bytes) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (!doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

/// RAII for one prepared statement.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

void bindText(sqlite3_stmt* st, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

QString SqlitePreferencesStore::defaultPath() {
    QString dir = AppSettings::instance().value(QStringLiteral("data_dir"));
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
              QStringLiteral("/tembro-player");
    return QDir(dir).filePath(QStringLiteral("preferences.sqlite"));
}

SqlitePreferencesStore::SqlitePreferencesStore(const QString& filePath) : _path(filePath) {
    QDir().mkpath(QFileInfo(_path).absolutePath());
    if (open())
        return;
    const QString reason = sqliteError(_db);
    close();
    // A damaged or foreign file must never keep the player from starting: keep it for inspection and
    // begin again with an empty store.
    _movedAside = _path + QStringLiteral(".broken-") +
                  QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QFile::rename(_path, _movedAside);
    QFile::rename(_path + QStringLiteral("-wal"), _movedAside + QStringLiteral("-wal"));
    QFile::remove(_path + QStringLiteral("-shm"));
    debugLog(QStringLiteral("Preferences store error: ") + reason + QStringLiteral("; moved aside to ") +
             _movedAside);
    _cache.clear();
    if (!open()) {
        debugLog(QStringLiteral("Preferences store error: ") + sqliteError(_db) +
                 QStringLiteral("; values are kept in memory only"));
        close();
    }
}

SqlitePreferencesStore::~SqlitePreferencesStore() {
    close();
}

void SqlitePreferencesStore::close() {
    if (_db)
        sqlite3_close_v2(_db);
    _db = nullptr;
}

bool SqlitePreferencesStore::exec(const char* sql) {
    return _db && sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlitePreferencesStore::open() {
    const QByteArray path = QFile::encodeName(_path);
    if (sqlite3_open_v2(path.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_busy_timeout(_db, 2000);
    // WAL with FULL sync: a write that returned survives a killed process and a power cut.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL"))
        return false;
    if (!exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
              "value BLOB)"))
        return false;
    {
        Statement check(_db, "PRAGMA quick_check");
        if (!check || sqlite3_step(check.stmt) != SQLITE_ROW)
            return false;
        const char* result = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        if (!result || qstrcmp(result, "ok") != 0)
            return false;
    }
    Statement all(_db, "SELECT key, type, value FROM prefs");
    if (!all)
        return false;
    int rc;
    while ((rc = sqlite3_step(all.stmt)) == SQLITE_ROW) {
        const QString key =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 0)));
        const int type = sqlite3_column_int(all.stmt, 1);
        const QByteArray bytes(reinterpret_cast<const char*>(sqlite3_column_blob(all.stmt, 2)),
                               sqlite3_column_bytes(all.stmt, 2));
        switch (type) {
        case kText:
            _cache.insert(key, QString::fromUtf8(bytes));
            break;
        case kInt:
            _cache.insert(key, int64_t(sqlite3_column_int64(all.stmt, 2)));
            break;
        case kBool:
            _cache.insert(key, sqlite3_column_int64(all.stmt, 2) != 0);
            break;
        case kDouble:
            _cache.insert(key, sqlite3_column_double(all.stmt, 2));
            break;
        case kList:
            if (auto list = decodeList(bytes))
                _cache.insert(key, *list);
            else
                debugLog(QStringLiteral("Preferences store error: unreadable list under ") + key);
            break;
        default:
            debugLog(QStringLiteral("Preferences store error: unknown type %1 under ").arg(type) + key);
        }
    }
    return rc == SQLITE_DONE;
}

std::optional<PrefValue> SqlitePreferencesStore::getRaw(const QString& key) const {
    auto it = _cache.find(key);
    if (it == _cache.end())
        return std::nullopt;
    return *it;
}

bool SqlitePreferencesStore::set(const QString& key, const PrefValue& value) {
    if (!_db) {
        _cache.insert(key, value);
        return false;
    }
    Statement st(_db, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                      "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    if (!st)
        return false;
    bindText(st.stmt, 1, key);
    if (auto* s = std::get_if<QString>(&value)) {
        sqlite3_bind_int(st.stmt, 2, kText);
        bindText(st.stmt, 3, *s);
    } else if (auto* i = std::get_if<int64_t>(&value)) {
        sqlite3_bind_int(st.stmt, 2, kInt);
        sqlite3_bind_int64(st.stmt, 3, *i);
    } else if (auto* b = std::get_if<bool>(&value)) {
        sqlite3_bind_int(st.stmt, 2, kBool);
        sqlite3_bind_int64(st.stmt, 3, *b ? 1 : 0);
    } else if (auto* d = std::get_if<double>(&value)) {
        sqlite3_bind_int(st.stmt, 2, kDouble);
        sqlite3_bind_double(st.stmt, 3, *d);
    } else {
        const QByteArray bytes = encodeList(std::get<QStringList>(value));
        sqlite3_bind_int(st.stmt, 2, kList);
        sqlite3_bind_blob(st.stmt, 3, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    // A single statement outside BEGIN is its own transaction.
    if (sqlite3_step(st.stmt) != SQLITE_DONE) {
        debugLog(QStringLiteral("Preferences store error: writing ") + key + QStringLiteral(": ") +
                 sqliteError(_db));
        return false;
    }
    _cache.insert(key, value);
    return true;
}

bool SqlitePreferencesStore::remove(const QString& key) {
    if (!_db) {
        _cache.remove(key);
        return false;
    }
    Statement st(_db, "DELETE FROM prefs WHERE key = ?1");
    if (!st)
        return false;
    bindText(st.stmt, 1, key);
    if (sqlite3_step(st.stmt) != SQLITE_DONE) {
        debugLog(QStringLiteral("Preferences store error: removing ") + key + QStringLiteral(": ") +
                 sqliteError(_db));
        return false;
    }
    _cache.remove(key);
    return true;
}

bool SqlitePreferencesStore::containsKey(const QString& key) const {
    return _cache.contains(key);
}

QStringList SqlitePreferencesStore::keys() const {
    return _cache.keys();
}

bool SqlitePreferencesStore::clear() {
    if (_db && !exec("DELETE FROM prefs")) {
        debugLog(QStringLiteral("Preferences store error: clearing: ") + sqliteError(_db));
        return false;
    }
    _cache.clear();
    return _db != nullptr;
}
