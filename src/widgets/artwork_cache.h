// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <deque>
#include <memory>
#include <optional>

/// Pictures from web addresses (station favicons, podcast artwork), kept on disk in the
/// "artwork_cache" folder of the application support directory so that lists scroll without
/// fetching them again, on this run or the next.
class ArtworkCache {
public:
    static ArtworkCache& instance();

    /// True when @p address, trimmed, starts with "http://" or "https://".
    static bool isNetworkAddress(const QString& address);

    /// The local file holding the picture at @p address (trimmed), fetched once if needed; none when
    /// it could not be fetched or is not a picture. Callers asking for the same address while it is
    /// being fetched share the one request.
    QCoro::Task<std::optional<QString>> localFile(QString address);

    /// Where the picture of @p address is or would be kept.
    QString cachePath(const QString& address) const;
    /// The folder of the cache ("artwork_cache" in the application support directory).
    static QString cacheDirectory();
    /// Forgets which addresses failed on this run (tests, or after the network returns).
    void forgetFailures();

    /// @brief Counts a file just written into the cache folder, evicting the least recently used files
    /// while the folder holds more than maxCacheBytes.
    void noteStored(const QString& file);
    /// @brief Marks a cached file as just shown, so that it is evicted last.
    void noteUsed(const QString& file);
    /// Bytes the cache folder holds by its own count.
    qint64 cachedBytes();
    /// Forgets the count, so that the folder is listed again on next use (tests change folders).
    void forgetIndex() { _index.reset(); }

    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr int kTimeoutMs = 20000;
    /// The folder never holds more than this; settable for tests.
    static inline qint64 maxCacheBytes = 200 * 1024 * 1024;
    /// At most this many failed addresses are remembered; the oldest is forgotten first.
    static inline int maxFailures = 500;

private:
    ArtworkCache();
    struct Pending;
    struct Entry {
        qint64 bytes = 0;
        qint64 lastUse = 0; // ms since the epoch; the file's modification time between runs
    };
    struct Index {
        // Declared so that clang can build the optional holding it inside this class.
        Index() {}
        QHash<QString, Entry> files;
        qint64 total = 0;
    };
    QCoro::Task<> _fetch(QString address, std::shared_ptr<Pending> pending);
    Index& _indexed();
    void _evict();
    void _markFailed(const QString& address);
    qint64 _now();

    QHash<QString, std::shared_ptr<Pending>> _inFlight;
    /// Addresses that failed on this run: a broken favicon in a long list is not asked for again on
    /// every scroll. Bounded: the oldest failure is dropped (and may be tried again) once the list is
    /// full.
    QSet<QString> _failed;
    std::deque<QString> _failedOrder;
    std::optional<Index> _index;
    qint64 _lastNow = 0;
};

namespace artwork_detail {
class Notifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};
} // namespace artwork_detail
