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

/// The process-wide, string-keyed store of small typed values.
/// Typed getters answer none when the key is absent or holds another type.
///
/// A write answers true when the store holds the change: it is in use at once and is either on disk
/// already or held in memory until the file takes it (see WriteResult). False means the store refused
/// it: nothing of it is kept, now or later, so the caller's view of the old state stays right.
class PreferencesStore {
public:
    /// How hard a write insists on reaching the disk. A light write survives a killed process but
    /// may be lost in a power cut; it is for values rewritten all the time (the playback position).
    enum class Durability { full, light };

    /// What became of a write.
    enum class WriteResult {
        saved,   ///< on disk
        pending, ///< in use and held in memory; written, together with everything else held, when the
                 ///< file can be written again
        failed,  ///< refused: nothing of it is kept
    };

    virtual ~PreferencesStore() = default;

    /// The stored value with its type, or none.
    virtual std::optional<PrefValue> getRaw(const QString& key) const = 0;
    /// Stores @p value under @p key.
    [[nodiscard]] virtual bool set(const QString& key, const PrefValue& value) = 0;
    /// Stores several values together: one write, all or none of them. The default stores them one
    /// by one and puts the earlier values back when one is refused.
    [[nodiscard]] virtual bool setMany(const QList<QPair<QString, PrefValue>>& values,
                                       Durability durability = Durability::full);
    [[nodiscard]] virtual bool remove(const QString& key) = 0;
    /// Removes several keys together: one write, all or none of them. The default removes them one by
    /// one and puts the earlier values back when one is refused.
    [[nodiscard]] virtual bool removeMany(const QStringList& keys);
    virtual bool containsKey(const QString& key) const = 0;
    virtual QStringList keys() const = 0;
    /// Removes every key.
    [[nodiscard]] virtual bool clear() = 0;
    /// True while the change last made to @p key is held in memory only.
    virtual bool isPending(const QString& key) const {
        Q_UNUSED(key);
        return false;
    }

    /// setMany, telling whether the values reached the disk or wait in memory.
    [[nodiscard]] WriteResult write(const QList<QPair<QString, PrefValue>>& values,
                                    Durability durability = Durability::full);
    /// removeMany, telling whether the removal reached the disk or waits in memory.
    [[nodiscard]] WriteResult erase(const QStringList& keys);

    std::optional<QString> getString(const QString& key) const { return typed<QString>(key); }
    std::optional<int64_t> getInt(const QString& key) const { return typed<int64_t>(key); }
    std::optional<bool> getBool(const QString& key) const { return typed<bool>(key); }
    std::optional<double> getDouble(const QString& key) const { return typed<double>(key); }
    std::optional<QStringList> getStringList(const QString& key) const { return typed<QStringList>(key); }

    [[nodiscard]] bool setString(const QString& key, const QString& v) { return set(key, PrefValue(v)); }
    [[nodiscard]] bool setInt(const QString& key, int64_t v) { return set(key, PrefValue(v)); }
    [[nodiscard]] bool setBool(const QString& key, bool v) { return set(key, PrefValue(v)); }
    [[nodiscard]] bool setDouble(const QString& key, double v) { return set(key, PrefValue(v)); }
    [[nodiscard]] bool setStringList(const QString& key, const QStringList& v) {
        return set(key, PrefValue(v));
    }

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
    [[nodiscard]] bool set(const QString& key, const PrefValue& value) override;
    [[nodiscard]] bool remove(const QString& key) override;
    bool containsKey(const QString& key) const override;
    QStringList keys() const override;
    [[nodiscard]] bool clear() override;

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
/// memory), says so once in the log, and keeps trying to write the changes it holds. Writes made
/// meanwhile answer pending; all held changes are written in one transaction, so the file goes from
/// one state the program had to a later one and never holds half of a write.
///
/// The store never waits for another process's lock (the calls run on the UI thread): a locked file
/// makes the write pending at once, and the retry timer writes it once the lock is gone.
class SqlitePreferencesStore : public PreferencesStore {
public:
    /// Opens (or creates) the store at @p filePath.
    explicit SqlitePreferencesStore(const QString& filePath);
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    std::optional<PrefValue> getRaw(const QString& key) const override;
    [[nodiscard]] bool set(const QString& key, const PrefValue& value) override;
    [[nodiscard]] bool setMany(const QList<QPair<QString, PrefValue>>& values,
                               Durability durability) override;
    [[nodiscard]] bool remove(const QString& key) override;
    [[nodiscard]] bool removeMany(const QStringList& keys) override;
    bool containsKey(const QString& key) const override;
    QStringList keys() const override;
    [[nodiscard]] bool clear() override;
    bool isPending(const QString& key) const override { return _clearPending || _dirty.contains(key); }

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

    /// How often changes held in memory are tried again.
    static inline int retryIntervalMs = 10000;

private:
    struct OpenFailure {
        int code;
        QString reason;
    };
    std::optional<OpenFailure> open();
    void close();
    bool exec(const char* sql);
    std::optional<QHash<QString, PrefValue>> readAll(sqlite3* db) const;
    void readWhatWeCan();
    void flush(Durability durability);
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
    // collect changes, which the retry timer writes together.
    bool _degraded = false;
    std::unique_ptr<QTimer> _retryTimer;
};
