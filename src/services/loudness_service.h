// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/tag_cache.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <optional>

namespace loudness {

/// The reference of ReplayGain 2.0: a track gain brings a song to this integrated loudness.
inline constexpr double kReferenceLufs = -18.0;

/// @brief Decodes the local file @p path to its end and measures it (EBU R128 integrated loudness, sample
/// peak). Stops early, answering `tagged`, when the stream carries a ReplayGain track or album gain of
/// its own, and answers `failed` when it cannot be decoded or @p stop is set. Blocks: never on the UI
/// thread.
MeasuredLoudness measureFile(const QString& path, const std::atomic<bool>* stop = nullptr);

/// The gain a measurement asks for, lowered where the song's peak would pass full scale.
double playableGain(const MeasuredLoudness& m);

} // namespace loudness

/// Measured loudness of the local songs whose tags give no ReplayGain, while the user asks for it
/// ("replaygain_measure_untagged", off by default).
///
/// One worker thread, at the lowest priority, decodes one file after another; each result is kept with
/// the tag cache (its "loudness" table), tied to the file's size and modification time: a changed file
/// loses it and is measured again. The player asks gainFor() for the song it plays and applies the
/// answer where the file has no gain tags.
class LoudnessService : public QObject {
    Q_OBJECT

public:
    static LoudnessService& instance();

    /// The stored choice; on queues every known library file that has no measurement yet.
    bool enabled() const;
    void setEnabled(bool on);

    /// @brief The measured track gain of @p path in dB, lowered so that its peak stays below full scale;
    /// none when the file is not measured (yet), carries its own gain, or changed since. When measuring
    /// is on, an unmeasured file goes first in the worker's queue.
    std::optional<double> gainFor(const QString& path);
    /// @brief The stored measurement of @p path as it stands now (stale ones are dropped); none when none.
    std::optional<MeasuredLoudness> measurement(const QString& path);

    /// @brief Queues @p paths (local files) for measuring, if measuring is on; known ones are skipped.
    void request(const QStringList& paths, bool first = false);

    /// Files decoded since the start (or the last reset).
    int decodes() const { return _decodes.load(); }
    /// True while the worker has files to measure.
    bool busy() const;

    /// Waits for the worker, then forgets everything known (tests use a fresh data folder each).
    void resetForTest();

Q_SIGNALS:
    /// @p path was measured (or found tagged, or failed); its gain is known from now on.
    void measured(const QString& path);
    /// The worker finished every file it was given.
    void idle();

private:
    LoudnessService();
    void _ensureLoaded();
    void _startWorker();
    void _runWorker(QString cacheFile);
    void _onMeasured(const QString& path, const MeasuredLoudness& row);
    void _onWorkerDone();
    /// Queues every file the tag service knows.
    void _requestLibrary();

    QThreadPool _pool;
    std::atomic<bool> _stop{false};
    std::atomic<int> _decodes{0};
    bool _loaded = false;
    bool _running = false;
    QHash<QString, MeasuredLoudness> _known;
    // The worker's queue, shared with it under the mutex.
    mutable QMutex _mutex;
    std::deque<QString> _queue;
    QSet<QString> _queued;
};
