// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/tag_reader.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

struct sqlite3;

/// Identifies one version of a file: a file whose size or modification time changed is read again.
struct FileStamp {
    int64_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
    /// The stamp of @p path now; none when it is not a regular file.
    static std::optional<FileStamp> of(const QString& path);
};

/// What the library keeps of one file's tags: the values songs use and the key of its cover in the
/// artwork cache (empty when the file has none).
struct CachedTags {
    FileStamp stamp;
    AudioTags tags; ///< without the picture
    QString coverKey;
};

/// The loudness of one version of a file, measured where its tags give no ReplayGain.
struct MeasuredLoudness {
    enum class State { measured = 0, tagged = 1, failed = 2 };
    FileStamp stamp;
    /// measured: gainDb and peak hold; tagged: the file carries its own gain and was not measured;
    /// failed: it could not be decoded (tried again once the file changes).
    State state = State::measured;
    double gainDb = 0.0; ///< ReplayGain 2.0 track gain: -18 LUFS minus the integrated loudness
    double peak = 0.0;   ///< sample peak, 1.0 = full scale
};

/// The tags of every file read so far, in one SQLite file ("tag_cache.sqlite" in the data folder), keyed
/// by the path's exact bytes. It is only a cache: a file that cannot be opened, or that SQLite reports
/// as damaged, is started afresh and the tags are read from the audio files again.
///
/// One instance belongs to one thread.
class TagCache {
public:
    explicit TagCache(QString filePath);
    ~TagCache();
    TagCache(const TagCache&) = delete;
    TagCache& operator=(const TagCache&) = delete;

    static QString defaultFilePath();

    /// @brief Every stored record, by path, in one query.
    QHash<QString, CachedTags> loadAll();
    /// @brief Stores @p rows (replacing records of the same paths) in one transaction. A file stored
    /// again with another size or modification time loses its measured loudness in the same transaction.
    bool store(const QList<QPair<QString, CachedTags>>& rows);

    /// @brief Every stored loudness measurement, by path.
    QHash<QString, MeasuredLoudness> loadLoudness();
    /// @brief Stores (or replaces) the measurement of @p path.
    bool storeLoudness(const QString& path, const MeasuredLoudness& row);
    /// @brief Forgets the measurement of @p path.
    bool dropLoudness(const QString& path);

private:
    bool _open();
    bool _exec(const char* sql);

    QString _path;
    sqlite3* _db = nullptr;
    bool _tried = false;
};
