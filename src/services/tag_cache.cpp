// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/tag_cache.h"

#include "platform/debug_log.h"
#include "platform/native_path.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <sys/stat.h>

namespace {

// Keeps the tags and measured loudness of music files in an SQLite file, so that unchanged files
// need not be read again. Each row carries a stamp of size and modification time, as FileStamp::of
// takes it; the load methods return stamps as stored and leave comparing them to the caller.
// Loading, storing and dropping all go through _open first, which connects on first use. The key
// is a BLOB of the bytes native_path::encode gives, and loading decodes them back.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS tags (path BLOB PRIMARY KEY NOT NULL, "
                                "size INTEGER NOT NULL, mtime INTEGER NOT NULL, title TEXT, artist TEXT, "
                                "album TEXT, track INTEGER, disc INTEGER, year INTEGER, duration INTEGER, "
                                "cover TEXT)";
// Added later beside the tags: opening an older file creates it, empty.
constexpr const char* kLoudnessSchema =
    "CREATE TABLE IF NOT EXISTS loudness (path BLOB PRIMARY KEY NOT NULL, "
    "size INTEGER NOT NULL, mtime INTEGER NOT NULL, state INTEGER NOT NULL, "
    "gain REAL NOT NULL, peak REAL NOT NULL)";

// Owns one prepared statement and finalizes it at the end of the scope. A failed prepare leaves
// stmt null, which the bool test shows, and finalizing null does nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

QString columnText(sqlite3_stmt* stmt, int column) {
    // A NULL column gives a null pointer and a length of 0, which becomes an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

void bindText(sqlite3_stmt* stmt, int column, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now; utf8 is gone when this returns, before the
    // statement is stepped.
    sqlite3_bind_text(stmt, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

// Only regular files get a stamp; a folder or a missing file gives none. stat follows symlinks, so
// a link is stamped with its target's values.
std::optional<FileStamp> FileStamp::of(const QString& path) {
    const QByteArray native = native_path::encode(path);
    struct stat st {};
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds become one number: 1700000000 s and 5 ns give 1700000000000000005.
    // The seconds are widened to 64 bits before the multiplication, as the product needs them.
    return FileStamp{int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

TagCache::TagCache(QString filePath) : _path(std::move(filePath)) {}

TagCache::~TagCache() {
    if (_db)
        sqlite3_close_v2(_db);
}

QString TagCache::defaultFilePath() {
    return Platform::instance().paths().cacheDirectory() + QStringLiteral("/tag_cache.sqlite");
}

bool TagCache::_exec(const char* sql) {
    return _db && sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TagCache::_open() {
    if (_db)
        return true;
    if (_tried)
        return false;
    // Set before the attempt, so after a failure later calls return false at once and the cache
    // stays off for the life of this object.
    _tried = true;
    QDir().mkpath(QFileInfo(_path).path());
    const QByteArray path = native_path::encode(_path);
    // The second round is for a damaged file: the first deletes it and the second creates a new
    // one. Other errors return without a retry.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(path.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
            SQLITE_OK) {
            // Waits up to two seconds for a lock held by another connection instead of failing at
            // once.
            sqlite3_busy_timeout(_db, 2000);
            // Losing the last writes to a power cut only means reading those files again.
            if (_exec("PRAGMA journal_mode=WAL") && _exec("PRAGMA synchronous=NORMAL") && _exec(kSchema) &&
                _exec(kLoudnessSchema))
                return true;
        }
        // A failed open can still leave a handle, so the code is read from it before it is closed.
        const int code = _db ? sqlite3_errcode(_db) : SQLITE_CANTOPEN;
        debugLog(QStringLiteral("Tag cache error: ") + QString::fromUtf8(sqlite3_errstr(code)));
        sqlite3_close_v2(_db);
        _db = nullptr;
        // Only a damaged file is thrown away; a busy or full disk leaves it for the next run.
        if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT)
            return false;
        QFile::remove(_path);
        // These two belong to the deleted database; a leftover log must not be met by a new
        // database of the same name.
        QFile::remove(_path + QStringLiteral("-wal"));
        QFile::remove(_path + QStringLiteral("-shm"));
    }
    return false;
}

QHash<QString, CachedTags> TagCache::loadAll() {
    QHash<QString, CachedTags> out;
    if (!_open())
        return out;
    Statement all(_db, "SELECT path, size, mtime, title, artist, album, track, disc, year, duration, cover "
                       "FROM tags");
    if (!all)
        return out;
    while (sqlite3_step(all.stmt) == SQLITE_ROW) {
        // The view points into memory that SQLite keeps only until the next step, so the path is
        // decoded within the same turn of the loop.
        const QByteArrayView native(reinterpret_cast<const char*>(sqlite3_column_blob(all.stmt, 0)),
                                    sqlite3_column_bytes(all.stmt, 0));
        CachedTags row;
        row.stamp = {sqlite3_column_int64(all.stmt, 1), sqlite3_column_int64(all.stmt, 2)};
        row.tags.title = columnText(all.stmt, 3);
        row.tags.artist = columnText(all.stmt, 4);
        row.tags.album = columnText(all.stmt, 5);
        row.tags.track = sqlite3_column_int(all.stmt, 6);
        row.tags.disc = sqlite3_column_int(all.stmt, 7);
        row.tags.year = sqlite3_column_int(all.stmt, 8);
        row.tags.durationMs = sqlite3_column_int64(all.stmt, 9);
        row.coverKey = columnText(all.stmt, 10);
        out.insert(native_path::decode(native), std::move(row));
    }
    return out;
}

// One transaction covers the list, so a row that fails takes the earlier ones back with it. An
// empty list answers true without opening the file.
bool TagCache::store(const QList<QPair<QString, CachedTags>>& rows) {
    if (rows.isEmpty())
        return true;
    if (!_open() || !_exec("BEGIN"))
        return false;
    Statement put(_db, "INSERT OR REPLACE INTO tags (path, size, mtime, title, artist, album, track, disc, "
                       "year, duration, cover) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A file read again because it changed is measured again too.
    Statement stale(_db, "DELETE FROM loudness WHERE path = ? AND (size <> ? OR mtime <> ?)");
    // If either prepare failed, the loop does nothing and control reaches the rollback below.
    bool ok = bool(put) && bool(stale);
    for (const auto& [path, row] : rows) {
        if (!ok)
            break;
        const QByteArray native = native_path::encode(path);
        // If loudness was stored with size 10 and mtime 5 and the row now has mtime 6, the
        // measurement goes; with an equal stamp it stays. Deleting nothing also ends in
        // SQLITE_DONE, so a file never measured passes.
        sqlite3_bind_blob(stale.stmt, 1, native.constData(), int(native.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stale.stmt, 2, row.stamp.size);
        sqlite3_bind_int64(stale.stmt, 3, row.stamp.mtimeNs);
        ok = sqlite3_step(stale.stmt) == SQLITE_DONE;
        // A stepped statement must be reset before the next turn can bind new values to it.
        sqlite3_reset(stale.stmt);
        if (!ok)
            break;
        sqlite3_bind_blob(put.stmt, 1, native.constData(), int(native.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(put.stmt, 2, row.stamp.size);
        sqlite3_bind_int64(put.stmt, 3, row.stamp.mtimeNs);
        bindText(put.stmt, 4, row.tags.title);
        bindText(put.stmt, 5, row.tags.artist);
        bindText(put.stmt, 6, row.tags.album);
        sqlite3_bind_int(put.stmt, 7, row.tags.track);
        sqlite3_bind_int(put.stmt, 8, row.tags.disc);
        sqlite3_bind_int(put.stmt, 9, row.tags.year);
        sqlite3_bind_int64(put.stmt, 10, row.tags.durationMs);
        bindText(put.stmt, 11, row.coverKey);
        ok = sqlite3_step(put.stmt) == SQLITE_DONE;
        sqlite3_reset(put.stmt);
    }
    if (!ok) {
        // The message is read before the rollback, whose own result would replace it.
        debugLog(QStringLiteral("Tag cache error: ") + QString::fromUtf8(sqlite3_errmsg(_db)));
        _exec("ROLLBACK");
        return false;
    }
    return _exec("COMMIT");
}

QHash<QString, MeasuredLoudness> TagCache::loadLoudness() {
    QHash<QString, MeasuredLoudness> out;
    if (!_open())
        return out;
    Statement all(_db, "SELECT path, size, mtime, state, gain, peak FROM loudness");
    if (!all)
        return out;
    while (sqlite3_step(all.stmt) == SQLITE_ROW) {
        const QByteArrayView native(reinterpret_cast<const char*>(sqlite3_column_blob(all.stmt, 0)),
                                    sqlite3_column_bytes(all.stmt, 0));
        MeasuredLoudness row;
        row.stamp = {sqlite3_column_int64(all.stmt, 1), sqlite3_column_int64(all.stmt, 2)};
        // The column can hold a number without a matching state: 0 to 2 are cast, while 3 or -1
        // becomes failed.
        const int state = sqlite3_column_int(all.stmt, 3);
        row.state =
            state >= 0 && state <= 2 ? MeasuredLoudness::State(state) : MeasuredLoudness::State::failed;
        row.gainDb = sqlite3_column_double(all.stmt, 4);
        row.peak = sqlite3_column_double(all.stmt, 5);
        out.insert(native_path::decode(native), row);
    }
    return out;
}

// No transaction is opened here, so the row is committed by itself. The path is the primary key,
// so a new measurement replaces the old one.
bool TagCache::storeLoudness(const QString& path, const MeasuredLoudness& row) {
    if (!_open())
        return false;
    Statement put(_db, "INSERT OR REPLACE INTO loudness (path, size, mtime, state, gain, peak) "
                       "VALUES (?, ?, ?, ?, ?, ?)");
    if (!put)
        return false;
    const QByteArray native = native_path::encode(path);
    sqlite3_bind_blob(put.stmt, 1, native.constData(), int(native.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(put.stmt, 2, row.stamp.size);
    sqlite3_bind_int64(put.stmt, 3, row.stamp.mtimeNs);
    sqlite3_bind_int(put.stmt, 4, int(row.state));
    sqlite3_bind_double(put.stmt, 5, row.gainDb);
    sqlite3_bind_double(put.stmt, 6, row.peak);
    if (sqlite3_step(put.stmt) != SQLITE_DONE) {
        debugLog(QStringLiteral("Tag cache error: ") + QString::fromUtf8(sqlite3_errmsg(_db)));
        return false;
    }
    return true;
}

bool TagCache::dropLoudness(const QString& path) {
    if (!_open())
        return false;
    Statement drop(_db, "DELETE FROM loudness WHERE path = ?");
    if (!drop)
        return false;
    const QByteArray native = native_path::encode(path);
    sqlite3_bind_blob(drop.stmt, 1, native.constData(), int(native.size()), SQLITE_TRANSIENT);
    // True also when no row had this path, since a DELETE that matches nothing still finishes with
    // SQLITE_DONE.
    return sqlite3_step(drop.stmt) == SQLITE_DONE;
}
