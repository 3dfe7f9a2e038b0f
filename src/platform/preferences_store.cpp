// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/preferences_store.h"

#include "platform/app_settings.h"
#include "platform/debug_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <sqlite3.h>

namespace {

/// Puts back the values @p before held, for a store without transactions whose write failed halfway.
void restore(PreferencesStore& store, const QList<QPair<QString, std::optional<PrefValue>>>& before) {
    for (const auto& [key, value] : before) {
        // Best effort: the write that failed is already reported; a key that cannot be put back either
        // keeps what the failed write left, and the caller's answer says the write failed.
        if (value)
            (void)store.set(key, *value);
        else
            (void)store.remove(key);
    }
}

} // namespace

bool PreferencesStore::setMany(const QList<QPair<QString, PrefValue>>& values, Durability) {
    // One by one; a refusal undoes the values already set, so the store holds all or none of them.
    QList<QPair<QString, std::optional<PrefValue>>> before;
    for (const auto& [key, value] : values) {
        std::optional<PrefValue> previous = getRaw(key);
        if (!set(key, value)) {
            restore(*this, before);
            return false;
        }
        before.append({key, std::move(previous)});
    }
    return true;
}

bool PreferencesStore::removeMany(const QStringList& keys) {
    QList<QPair<QString, std::optional<PrefValue>>> before;
    for (const QString& key : keys) {
        std::optional<PrefValue> previous = getRaw(key);
        if (!remove(key)) {
            restore(*this, before);
            return false;
        }
        before.append({key, std::move(previous)});
    }
    return true;
}

PreferencesStore::WriteResult PreferencesStore::write(const QList<QPair<QString, PrefValue>>& values,
                                                      Durability durability) {
    if (!setMany(values, durability))
        return WriteResult::failed;
    for (const auto& kv : values)
        if (isPending(kv.first))
            return WriteResult::pending;
    return WriteResult::saved;
}

PreferencesStore::WriteResult PreferencesStore::erase(const QStringList& keys) {
    if (!removeMany(keys))
        return WriteResult::failed;
    for (const QString& key : keys)
        if (isPending(key))
            return WriteResult::pending;
    return WriteResult::saved;
}

// ---- in memory ----

std::optional<PrefValue> MemoryPreferencesStore::getRaw(const QString& key) const {
    auto it = _values.find(key);
    if (it == _values.end())
        return std::nullopt;
    return *it;
}

bool MemoryPreferencesStore::set(const QString& key, const PrefValue& value) {
    // A refused write leaves the old value in place, whereas the SQLite store keeps the new value
    // in its cache when writing fails.
    if (failWrites)
        return false;
    _values.insert(key, value);
    return true;
}

bool MemoryPreferencesStore::remove(const QString& key) {
    if (failWrites)
        return false;
    // Removing a key that is not there also counts as success.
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

// These numbers are stored in the type column of existing files, so they must keep their meaning;
// a new type needs a new number.
enum StoredType { kText = 0, kInt = 1, kBool = 2, kDouble = 3, kList = 4 };

QString sqliteError(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database");
}

/// Only these mean the file itself is bad; everything else (locked, busy, full, read-only, I/O) is
/// about the circumstances, and the file still holds the user's data.
bool isDamage(int code) {
    // Extended result codes carry the primary code in their low byte: 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

QByteArray encodeList(const QStringList& list) {
    return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
}

std::optional<QStringList> decodeList(const QByteArray& bytes) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // Malformed JSON gives a null document, which is not an array either. An empty array is valid
    // and gives an empty list, but a single element that is not a string rejects the whole list.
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
    // Stays null when preparing fails, so test the object before using it. Finalizing a null
    // statement does nothing.
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

void bindText(sqlite3_stmt* st, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // function returns.
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

QString SqlitePreferencesStore::defaultPath() {
    return QDir(AppSettings::dataDir()).filePath(QStringLiteral("preferences.sqlite"));
}

SqlitePreferencesStore::SqlitePreferencesStore(const QString& filePath) : _path(filePath) {
    QDir().mkpath(QFileInfo(_path).absolutePath());
    const std::optional<OpenFailure> failure = open();
    if (!failure)
        return;
    close();
    if (!isDamage(failure->code)) {
        // Locked by another process, read-only, a full disk, an I/O error: the file still holds the
        // user's data, so it is left exactly as it is and we run on whatever can be read from it.
        readWhatWeCan();
        _degraded = true;
        debugLog(QStringLiteral("Preferences store error: ") + failure->reason +
                 QStringLiteral("; the file is kept as it is and %1 values were read from it; changes are "
                                "kept in memory and written when the file can be written again")
                     .arg(_cache.size()));
        markUnsaved(failure->reason);
        return;
    }
    // A damaged or foreign file must never keep the player from starting: keep it for inspection and
    // begin again with an empty store.
    const QString target = _path + QStringLiteral(".broken-") +
                           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QFile file(_path);
    if (!file.rename(target)) {
        _degraded = true;
        debugLog(QStringLiteral("Preferences store error: ") + failure->reason +
                 QStringLiteral("; it could not be moved aside (") + file.errorString() +
                 QStringLiteral("), so values are kept in memory only"));
        return;
    }
    _movedAside = target;
    if (QFile::exists(_path + QStringLiteral("-wal")))
        QFile::rename(_path + QStringLiteral("-wal"), _movedAside + QStringLiteral("-wal"));
    QFile::remove(_path + QStringLiteral("-shm"));
    debugLog(QStringLiteral("Preferences store error: ") + failure->reason +
             QStringLiteral("; moved aside to ") + _movedAside);
    if (const auto again = open()) {
        close();
        _degraded = true;
        debugLog(QStringLiteral("Preferences store error: ") + again->reason +
                 QStringLiteral("; values are kept in memory only"));
        markUnsaved(again->reason);
    }
}

SqlitePreferencesStore::~SqlitePreferencesStore() {
    // One last try for changes still held in memory, without waiting for anyone's lock.
    if (hasUnsavedChanges())
        retryPendingWrites();
    close();
}

void SqlitePreferencesStore::close() {
    if (_db)
        sqlite3_close_v2(_db);
    // A null handle is how exec, flush and retryPendingWrites recognise that the file is not open,
    // and it makes a second close do nothing.
    _db = nullptr;
}

bool SqlitePreferencesStore::exec(const char* sql) {
    return _db && sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<SqlitePreferencesStore::OpenFailure> SqlitePreferencesStore::open() {
    const QByteArray path = QFile::encodeName(_path);
    const int rc =
        sqlite3_open_v2(path.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto lastFailure = [this] { return OpenFailure{sqlite3_errcode(_db), sqliteError(_db)}; };
    if (rc != SQLITE_OK)
        return OpenFailure{rc, sqliteError(_db)};
    // Never wait for another process's lock: this runs on the UI thread. A locked file makes the
    // write pending, and the retry timer tries again.
    sqlite3_busy_timeout(_db, 0);
    // WAL with FULL sync: a write that returned survives a killed process and a power cut. Light
    // writes lower the sync for their own transaction.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL"))
        return lastFailure();
    if (!exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
              "value BLOB)"))
        return lastFailure();
    if (sqlite3_db_readonly(_db, "main") == 1)
        return OpenFailure{SQLITE_READONLY, QStringLiteral("the store file is read-only")};
    {
        Statement check(_db, "PRAGMA quick_check");
        if (!check)
            return lastFailure();
        const int step = sqlite3_step(check.stmt);
        if (step != SQLITE_ROW)
            return lastFailure();
        const char* result = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        // The check reports damage as rows of text, not as an error code.
        if (!result || qstrcmp(result, "ok") != 0)
            return OpenFailure{SQLITE_CORRUPT,
                               QStringLiteral("integrity check failed: ") +
                                   (result ? QString::fromUtf8(result) : QStringLiteral("no answer"))};
    }
    std::optional<QHash<QString, PrefValue>> stored = readAll(_db);
    if (!stored)
        return lastFailure();
    // What we changed while the file was out of reach wins over the file; everything else comes from
    // the file.
    QHash<QString, PrefValue> merged = _clearPending ? QHash<QString, PrefValue>() : *stored;
    for (const QString& key : std::as_const(_dirty)) {
        if (auto it = _cache.constFind(key); it != _cache.constEnd())
            merged.insert(key, *it);
        else
            merged.remove(key);
    }
    _cache = std::move(merged);
    return std::nullopt;
}

std::optional<QHash<QString, PrefValue>> SqlitePreferencesStore::readAll(sqlite3* db) const {
    Statement all(db, "SELECT key, type, value FROM prefs");
    // No value means the table could not be read; an empty hash means it was read and has no rows.
    if (!all)
        return std::nullopt;
    QHash<QString, PrefValue> values;
    int rc;
    while ((rc = sqlite3_step(all.stmt)) == SQLITE_ROW) {
        const QString key =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 0)));
        const int type = sqlite3_column_int(all.stmt, 1);
        // SQLite's pointer is valid only until the next step, so the bytes are copied.
        const QByteArray bytes(reinterpret_cast<const char*>(sqlite3_column_blob(all.stmt, 2)),
                               sqlite3_column_bytes(all.stmt, 2));
        switch (type) {
        case kText:
            values.insert(key, QString::fromUtf8(bytes));
            break;
        case kInt:
            values.insert(key, int64_t(sqlite3_column_int64(all.stmt, 2)));
            break;
        case kBool:
            values.insert(key, sqlite3_column_int64(all.stmt, 2) != 0);
            break;
        case kDouble:
            values.insert(key, sqlite3_column_double(all.stmt, 2));
            break;
        case kList:
            // An unreadable list costs only its own key: it is logged and skipped, and loading
            // goes on with the other rows.
            if (auto list = decodeList(bytes))
                values.insert(key, *list);
            else
                debugLog(QStringLiteral("Preferences store error: unreadable list under ") + key);
            break;
        default:
            debugLog(QStringLiteral("Preferences store error: unknown type %1 under ").arg(type) + key);
        }
    }
    // The loop also ends on an error. A partial result is dropped so that it is not taken for the
    // whole store.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return values;
}

void SqlitePreferencesStore::readWhatWeCan() {
    // A read-only connection sees everything committed (the WAL included) when the lock allows it;
    // an immutable one reads the main file without any lock or WAL, as a last resort on a locked or
    // full disk. Neither ever writes to the file.
    const QByteArray path = QFile::encodeName(_path);
    // Encoding keeps characters in the path from being read as URI syntax: "/a?b" becomes
    // "file:/a%3Fb?immutable=1".
    const QByteArray immutable = "file:" + path.toPercentEncoding("/") + "?immutable=1";
    const QList<QPair<QByteArray, int>> attempts = {
        {path, SQLITE_OPEN_READONLY},
        {immutable, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
    };
    for (const auto& [name, flags] : attempts) {
        sqlite3* db = nullptr;
        std::optional<QHash<QString, PrefValue>> values;
        if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) == SQLITE_OK)
            values = readAll(db);
        // Also needed after a failed open, which can still return a handle. If both attempts fail,
        // the cache is left as it was.
        sqlite3_close_v2(db);
        if (values) {
            _cache = std::move(*values);
            return;
        }
    }
}

void SqlitePreferencesStore::markUnsaved(const QString& why) {
    if (!_degraded) {
        _degraded = true;
        debugLog(
            QStringLiteral("Preferences store error: ") + why +
            QStringLiteral("; changes are kept in memory and written when the file can be written again"));
    }
    if (!_retryTimer && QCoreApplication::instance()) {
        _retryTimer = std::make_unique<QTimer>();
        QObject::connect(_retryTimer.get(), &QTimer::timeout, [this] { retryPendingWrites(); });
    }
    if (_retryTimer && !_retryTimer->isActive())
        _retryTimer->start(retryIntervalMs);
}

bool SqlitePreferencesStore::retryPendingWrites() {
    if (!_db) {
        if (open()) {
            close();
            return false;
        }
    }
    flush(Durability::full);
    return !hasUnsavedChanges();
}

void SqlitePreferencesStore::flush(Durability durability) {
    if (!_db)
        return;
    if (hasUnsavedChanges() && !writeUnsaved(durability))
        return;
    if (_degraded) {
        _degraded = false;
        if (_retryTimer)
            _retryTimer->stop();
        debugLog(QStringLiteral(
            "Preferences store: the file can be written again; the changes held in memory are saved"));
    }
}

bool SqlitePreferencesStore::writeUnsaved(Durability durability) {
    auto writeOne = [this](const QString& key) {
        // The cache decides what is written: a key that is absent there is deleted from the file,
        // any other gets its current value. Several changes to one key before a flush therefore
        // become one write.
        auto it = _cache.constFind(key);
        Statement st(_db,
                     it == _cache.constEnd()
                         ? "DELETE FROM prefs WHERE key = ?1"
                         : "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        if (!st)
            return false;
        bindText(st.stmt, 1, key);
        if (it != _cache.constEnd()) {
            const PrefValue& value = *it;
            // The last branch takes the remaining type, QStringList; std::get throws if PrefValue
            // gains a type that has no branch here.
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
        }
        return sqlite3_step(st.stmt) == SQLITE_DONE;
    };

    const bool light = durability == Durability::light;
    // The sync level cannot be changed inside a transaction, so it is lowered before BEGIN and
    // restored after COMMIT or ROLLBACK. With NORMAL in WAL mode a power cut may lose the latest
    // commit but does not damage the file.
    if (light)
        exec("PRAGMA synchronous=NORMAL");
    // One transaction for everything waiting: a save of several keys is one write, all or nothing.
    bool ok = exec("BEGIN IMMEDIATE");
    // Deleting comes before the single keys, so values set after a clear survive it.
    if (ok && _clearPending)
        ok = exec("DELETE FROM prefs");
    // Stops at the first failure; the rollback then undoes the keys already written.
    for (auto it = _dirty.cbegin(); ok && it != _dirty.cend(); ++it)
        ok = writeOne(*it);
    if (ok)
        ok = exec("COMMIT");
    const QString failure = ok ? QString() : sqliteError(_db);
    // A COMMIT that fails because the file is busy leaves the transaction open, so it must be
    // ended here. If BEGIN itself failed, this fails too and its result is ignored.
    if (!ok)
        exec("ROLLBACK");
    if (light)
        exec("PRAGMA synchronous=FULL");
    if (!ok) {
        markUnsaved(failure);
        return false;
    }
    // Forgotten only after the commit; on failure the notes stay for the next try.
    _dirty.clear();
    _clearPending = false;
    return true;
}

std::optional<PrefValue> SqlitePreferencesStore::getRaw(const QString& key) const {
    auto it = _cache.find(key);
    if (it == _cache.end())
        return std::nullopt;
    return *it;
}

bool SqlitePreferencesStore::set(const QString& key, const PrefValue& value) {
    return setMany({{key, value}}, Durability::full);
}

bool SqlitePreferencesStore::setMany(const QList<QPair<QString, PrefValue>>& values, Durability durability) {
    // The values are in use at once and always kept: on disk now, or pending (isPending) until the
    // file takes them. While the file is out of reach the retry timer writes everything together.
    for (const auto& [key, value] : values) {
        _cache.insert(key, value);
        _dirty.insert(key);
    }
    if (!_degraded)
        flush(durability);
    return true;
}

bool SqlitePreferencesStore::remove(const QString& key) {
    return removeMany({key});
}

bool SqlitePreferencesStore::removeMany(const QStringList& keys) {
    for (const QString& key : keys) {
        _cache.remove(key);
        _dirty.insert(key);
    }
    if (!_degraded)
        flush(Durability::full);
    return true;
}

bool SqlitePreferencesStore::containsKey(const QString& key) const {
    return _cache.contains(key);
}

QStringList SqlitePreferencesStore::keys() const {
    // The keys come from a hash, so their order is unspecified.
    return _cache.keys();
}

bool SqlitePreferencesStore::clear() {
    _cache.clear();
    _dirty.clear();
    _clearPending = true;
    if (!_degraded)
        flush(Durability::full);
    return true;
}
