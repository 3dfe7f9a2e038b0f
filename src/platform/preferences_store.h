// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

/// A stored value with its type: text, integer, boolean, floating point or list of texts.
using PrefValue = std::variant<QString, int64_t, bool, double, QStringList>;

/// The process-wide, string-keyed store of small typed values. Every write is durable on return.
/// Typed getters answer none when the key is absent or holds another type.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    /// The stored value with its type, or none.
    virtual std::optional<PrefValue> getRaw(const QString& key) const = 0;
    /// Stores @p value under @p key; false when the write could not be made durable.
    virtual bool set(const QString& key, const PrefValue& value) = 0;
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
/// A file that cannot be opened or is damaged is moved aside and a fresh store is started.
class SqlitePreferencesStore : public PreferencesStore {
public:
    /// Opens (or creates) the store at @p filePath.
    explicit SqlitePreferencesStore(const QString& filePath);
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    std::optional<PrefValue> getRaw(const QString& key) const override;
    bool set(const QString& key, const PrefValue& value) override;
    bool remove(const QString& key) override;
    bool containsKey(const QString& key) const override;
    QStringList keys() const override;
    bool clear() override;

    QString filePath() const { return _path; }
    /// Where a damaged store was moved at open; empty when none was.
    QString movedAsidePath() const { return _movedAside; }
    /// The default location: "preferences.sqlite" in the data folder.
    static QString defaultPath();

private:
    bool open();
    void close();
    bool exec(const char* sql);
    QString _path;
    QString _movedAside;
    sqlite3* _db = nullptr;
    mutable QHash<QString, PrefValue> _cache;
};
