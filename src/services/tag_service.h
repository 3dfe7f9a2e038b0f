// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/latest_request.h"
#include "services/tag_cache.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>
#include <utility>
#include <vector>

/// The tags of the library's files, for every scanner instance and view of the process.
///
/// A scan lists files and builds its songs at once; this service then puts the tags it already knows on
/// them (from the tag cache, loaded in one query the first time) and hands every file to one worker
/// thread, which looks at each file's size and modification time and reads only files that are new or
/// changed. Their tags arrive back on the UI thread in batches; `tagsChanged` then tells every list,
/// album page and player view to put them on their songs. Song ids, album ids and folders never change:
/// only the title, artist, album name and duration, where a tag gives them.
class TagService : public QObject {
    Q_OBJECT
    /// Files handed to the worker in the current pass (0 when it is idle).
    Q_PROPERTY(int readTotal READ readTotal NOTIFY progressChanged)
    /// Files of the current pass looked at so far.
    Q_PROPERTY(int readDone READ readDone NOTIFY progressChanged)
    /// True while the worker has files to look at and has found at least one new or changed file.
    Q_PROPERTY(bool reading READ reading NOTIFY progressChanged)
    Q_PROPERTY(int revision READ revision NOTIFY tagsChanged)

public:
    static TagService& instance();

    /// Cover pictures are kept at these sizes (pixels of the longer side).
    static constexpr int smallCover = 96;
    static constexpr int largeCover = 512;

    /// @brief Puts the known tags on the songs of a scan and queues their files for a check.
    void applyToScan(QList<Song>& songs);
    /// @brief Queues for reading the files of @p songs that no scan handed over (a file opened from
    /// outside the library folders); their tags then arrive like any other.
    void requestTags(const QList<Song>& songs);
    /// Starts reading the stored tags on the worker thread, so that the first scan of a run finds them
    /// in memory instead of reading them on the UI thread. Nothing when they are loaded or loading.
    void preload();
    /// @brief @p song with the tags known now; unchanged when none are known or it is not a local file.
    Song applied(const Song& song) const;
    QList<Song> applied(const QList<Song>& songs) const;
    /// The same on @p songs in place.
    void apply(QList<Song>& songs) const;
    /// @brief Puts on @p songs, in place, the tags that arrived after arrivals() was @p since; songs
    /// that already carry every other known tag then carry all of them, as apply() would leave them.
    void applyArrivedSince(QList<Song>& songs, uint64_t since) const;

    /// Where a local song stands on its album, as its tags say: {disc, track}, 0 where a tag gives none
    /// (or none are known yet).
    std::pair<int, int> discAndTrack(const Song& song) const;

    /// @brief The cached cover picture of a local song at the size that suits @p pixels; none when the
    /// song has no cover (yet).
    std::optional<QString> coverFile(int64_t songId, int pixels);
    /// The folder of cover pictures: the artwork cache, which also bounds its size.
    static QString coverDirectory();
    /// Where the cover with @p key is kept at @p size inside @p directory.
    static QString coverPathIn(const QString& directory, const QString& key, int size);

    int readTotal() const { return _readTotal; }
    int readDone() const { return _readDone; }
    bool reading() const { return _jobsRunning > 0 && _readsInPass > 0; }
    int revision() const { return _revision; }
    /// Grows by one with every batch of tags that arrives.
    uint64_t arrivals() const { return _arrivals; }
    /// True while the worker has files to look at.
    bool busy() const { return _jobsRunning > 0; }
    /// Every file whose tags are known (the library's local files read so far).
    QStringList knownPaths() const { return _known.keys(); }

    /// Waits for the worker, then forgets everything known (tests use a fresh data folder each).
    void resetForTest();

Q_SIGNALS:
    /// New tags arrived (at most a few times a second).
    void tagsChanged();
    void progressChanged();
    /// Cover pictures were added to the artwork cache.
    void coversStored(const QStringList& files);
    /// The worker finished every file it was given.
    void idle();

private:
    TagService();
    struct Check {
        QString path;
        std::optional<FileStamp> known;
    };
    struct Result {
        QString path;
        CachedTags row;
    };
    void _ensureLoaded();
    void _startJob(QList<Check> checks);
    /// Runs on the worker thread.
    static void _runJob(QList<Check> checks, QString cacheFile, QString coverDir, TagService* self,
                        RequestTicket ticket);
    void _onResults(const QList<Result>& results, int checked, int read, const RequestTicket& ticket);
    void _onJobDone(const RequestTicket& ticket);
    void _flush();
    void _forgetArrivals();

    QThreadPool _worker;
    std::atomic<bool> _stop{false};
    bool _loaded = false;
    std::shared_future<QHash<QString, CachedTags>> _preloaded;
    QHash<QString, CachedTags> _known;
    QHash<int64_t, QString> _pathById;
    QSet<QString> _inFlight;
    /// The jobs of one pass share a ticket; a reset makes their late answers stale.
    LatestRequest _jobs;
    int _jobsRunning = 0;
    int _readTotal = 0;
    int _readDone = 0;
    int _readsInPass = 0;
    int _revision = 0;
    uint64_t _arrivals = 0;
    // The paths whose tags arrived since the worker was last idle, and where each arrival's batch begins
    // in that list: a scan then puts on only what arrived while it ran. _logStart is the arrivals count
    // when the list was started.
    QList<QString> _arrivedPaths;
    std::vector<qsizetype> _arrivalStarts;
    uint64_t _logStart = 0;
    QTimer _flushTimer;
    bool _dirty = false;
};
