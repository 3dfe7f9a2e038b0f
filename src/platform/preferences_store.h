// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

class QTimer;

/// A stored value with its type: text, integer, boolean, floating point or list of texts.
using PrefValue = std::variant<QString, int64_t, bool, double, QStringList>;

/// The process-wide, string-keyed store of small typed values. Every write is durable on return.
/// Typed getters answer none when the key is absent or holds another type.
class PreferencesStore {
public:
    /// How hard a write insists on reaching the disk. A light write survives a killed process but
    /// may be lost in a power cut; it is for values rewritten all the time (the playback position).
    enum class Durability { full, light };

    virtual ~PreferencesStore() = default;

    /// The stored value with its type, or none.
    virtual std::optional<PrefValue> getRaw(const QString& key) const = 0;
    /// Stores @p value under @p key; false when the write could not be made durable.
    virtual bool set(const QString& key, const PrefValue& value) = 0;
    /// Stores several values together: one write, all or none of them. The default stores them one
    /// by one.
    virtual bool setMany(const QList<QPair<QString, PrefValue>>& values,
                         Durability durability = Durability::full);
    virtual bool remove(const QString& key) = 0;
    virtual bool containsKey(const QString& key) const = 0;
    virtual QStringList keys() const = 0;
    /// Removes every key.
    virtual bool clear() = 0;

    std::optional<QString> getString(const QString& key) const { return typed<QString>(key); }
    std::optional<int64_t> getInt(const QString& key) const { return typed<int64_t>(key); }
    std::optional<bool> getBool(const QString& key) const { return typed<bool>(key); }
    std::optional<double> getDouble(const QString& key) const { return typed<double>(key); }
    std::optional<QStringList> getStringList(const QString& key) const { return typed<QStringList>(key); }

    bool setString(const QString& key, const QString& v) { return set(key, PrefValue(v)); }
    bool setInt(const QString& key, int64_t v) { return set(key, PrefValue(v)); }
    bool setBool(const QString& key, bool v) { return set(key, PrefValue(v)); }
    bool setDouble(const QString& key, double v) { return set(key, PrefValue(v)); }
    bool setStringList(const QString& key, const QStringList& v) { return set(key, PrefValue(v)); }

private:
    template <typename T> std::optional<T> typed(const QString& key) const {
        auto raw = getRaw(key);
        if (!raw)
            return std::nullopt;
        if (const T* v = std::get_if<T>(&*raw))
            return *v;
        return std::nullopt;
    }
};

/// Keeps values in memory only: the test double, and the last resort when no store file can be used.
class MemoryPreferencesStore : public PreferencesStore {
public:
    std::optional<PrefValue> getRaw(const QString& key) const override;
    bool set(const QString& key, const PrefValue& value) override;
    bool remove(const QString& key) override;
    bool containsKey(const QString& key) const override;
    QStringList keys() const override;
    bool clear() override;

    /// Test hook: every later write fails while set.
    bool failWrites = false;

private:
    QHash<QString, PrefValue> _values;
};

struct sqlite3;
struct sqlite3_stmt;

/// The desktop store: one SQLite table of typed values in WAL mode, one transaction per write.
///
/// Only a file SQLite calls damaged (not a database, corrupt, failed integrity check) is moved aside
/// and replaced by a fresh store. A file that is locked by another process, read-only, on a full disk
/// or failing with I/O errors is never touched: the store runs on what it could read (or empty, in
/// memory), says so once in the log, and keeps trying to write the changes it holds.
class SqlitePreferencesStore : public PreferencesStore {
public:
    /// Opens (or creates) the store at @p filePath.
    explicit SqlitePreferencesStore(const QString& filePath);
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    std::optional<PrefValue> getRaw(const QString& key) const override;
    bool set(const QString& key, const PrefValue& value) override;
    bool setMany(const QList<QPair<QString, PrefValue>>& values, Durability durability) override;
    bool remove(const QString& key) override;
    bool containsKey(const QString& key) const override;
    QStringList keys() const override;
    bool clear() override;

    QString filePath() const { return _path; }
    /// Where a damaged store was moved at open; empty when none was.
    QString movedAsidePath() const { return _movedAside; }
    /// True while some changes live only in memory because the file could not take them.
    bool hasUnsavedChanges() const { return _clearPending || !_dirty.isEmpty(); }
    /// Tries once more to write the changes held in memory (reopening the file if needed); true when
    /// nothing is left unsaved. A timer calls it while changes are waiting.
    bool retryPendingWrites();
    /// The default location: "preferences.sqlite" in the data folder.
    static QString defaultPath();

    /// How long a write waits for another process's lock before the store stops waiting for it.
    static constexpr int busyTimeoutMs = 2000;
    /// How often changes held in memory are tried again.
    static inline int retryIntervalMs = 10000;

private:
    struct OpenFailure {
        int code;
        QString reason;
    };
    std::optional<OpenFailure> open(int busyMs);
    void close();
    bool exec(const char* sql);
    std::optional<QHash<QString, PrefValue>> readAll(sqlite3* db) const;
    void readWhatWeCan();
    bool flush(Durability durability);
    bool writeUnsaved(Durability durability);
    void markUnsaved(const QString& why);
    QString _path;
    QString _movedAside;
    sqlite3* _db = nullptr;
    QHash<QString, PrefValue> _cache;
    // Keys whose value in _cache (or absence from it) has not reached the file yet.
    QSet<QString> _dirty;
    bool _clearPending = false;
    // Set from the first failure until the file takes our changes again; writes in between only
    // collect changes, so a locked file does not stall every write for the busy time-out.
    bool _degraded = false;
    std::unique_ptr<QTimer> _retryTimer;
};
