// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

/**
 * @brief Podcast episodes kept on disk for listening offline.
 *
 * Each download lives in the "episodes" folder of the data folder, under a name made of the SHA-256
 * of the episode's address (never of anything a feed writes, so no feed can choose a path). It is
 * written to a temporary file beside it and renamed only once complete, so a half file never plays
 * and a failure leaves nothing behind. Together the downloads stay under the limit in
 * "episode_download_limit_mb": a download that would pass it is refused (nothing the listener kept
 * is removed to make room). Which episodes are downloaded is what the folder holds; nothing else
 * is stored.
 */
class EpisodeDownloads : public QObject {
    Q_OBJECT
    /// Raised when a download starts, ends or is deleted, and as one makes progress.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    enum class State { none = 0, downloading = 1, downloaded = 2 };
    static constexpr qint64 kDefaultLimitMb = 2048;
    /// Silence on the connection longer than this fails a download.
    static constexpr int kStallTimeoutMs = 30000;

    static EpisodeDownloads& instance();

    QString folder() const;
    /// The file name a download of @p address gets.
    static QString fileNameFor(const QString& address);
    /// The complete downloaded file of @p song; none when it is not downloaded.
    std::optional<QString> localFileFor(const Song& song) const;
    State stateOf(const Song& song) const;
    /// 0..1 while downloading; -1 when the size is not known yet.
    double progressOf(const Song& song) const;
    qint64 usedBytes() const;
    qint64 limitBytes() const;
    int revision() const { return _revision; }

    struct Outcome {
        bool ok = false;
        /// What to tell the listener, translated; empty after a cancel (they know).
        QString message;
    };
    /// Downloads @p song (an episode with a web address).
    QCoro::Task<Outcome> download(Song song);
    /// Stops @p song's download; its temporary file is removed.
    void cancel(const Song& song);
    /// Deletes @p song's downloaded file; answers what to tell the listener (ok when it is gone).
    Outcome remove(const Song& song);

Q_SIGNALS:
    void changed();
    /// A download of @p address ended: @p ok when the file is complete on disk.
    void finished(const QString& address, bool ok);

private:
    EpisodeDownloads() = default;
    static QString _addressOf(const Song& song);
    void _bump();
    void _removeLeftovers() const;

    struct Job {
        qint64 received = 0;
        qint64 total = -1;
        std::function<void()> stop;
        bool cancelled = false;
    };
    QHash<QString, Job> _jobs;
    int _revision = 0;
};
