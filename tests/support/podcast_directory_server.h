// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class LoopbackServer;

/// A loopback stand-in for the podcast directory and the shows' hosts. "/search" and "/lookup" answer
/// with the recorded directory answers, "/feeds/vinyl-after-dark/rss" with the recorded feed, and every
/// address in them (feeds, covers, episode audio) is rewritten to point back at this server: covers are
/// small generated pictures, audio is what setAudio() gave (404 until then), other feeds are 404.
class PodcastDirectoryServer {
public:
    PodcastDirectoryServer();
    ~PodcastDirectoryServer();

    QString baseUrl() const { return _baseUrl; }
    /// The raw request targets (path and query as sent), oldest first.
    QStringList targets() const;
    int hits(const QString& pathPrefix) const;
    QByteArray lastHeader(const QByteArray& name) const;
    /// Replaces the answer for one path (without the query) or one whole target (with it).
    void answer(const QString& path, QByteArray body, int status = 200,
                QByteArray contentType = "application/json; charset=utf-8");
    /// Episode audio under "/media/": served whole with Content-Length and byte ranges, or (without
    /// @p ranges) chunked without a length, as hosts that cannot resume do.
    void setAudio(QByteArray body, bool ranges = true);
    /// Holds answers to searches whose term is @p term until release() (a slow directory).
    void holdSearch(const QString& term);
    void release();

private:
    std::unique_ptr<LoopbackServer> _server;
    QString _baseUrl;
    mutable std::mutex _mutex;
    QStringList _targets;
    QHash<QByteArray, QByteArray> _lastHeaders;
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
    };
    QHash<QString, Answer> _answers;
    QByteArray _audio;
    bool _ranges = true;
    QString _heldTerm;
    std::atomic<bool> _held{false};
    std::shared_ptr<std::atomic<bool>> _stopping = std::make_shared<std::atomic<bool>>(false);
};
