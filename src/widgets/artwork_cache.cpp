// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/artwork_cache.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/tag_service.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#include <QCoroSignal>

// Fetches web pictures into a folder on disk and hands out their local paths, keeping the folder
// within a byte limit. A request goes through the failed set, then the disk, then the table of
// fetches under way, where callers for one address share a Pending. The fetch stores the file,
// counts it in the index, and wakes the waiters through the Pending's notifier. The index mirrors
// the folder in memory, and its last-use times decide what is evicted.
struct ArtworkCache::Pending {
    bool done = false;
    std::optional<QString> path;
    artwork_detail::Notifier notifier;
};

ArtworkCache& ArtworkCache::instance() {
    // Never deleted, so the `this` captured by the constructor's connection stays valid for the
    // whole run.
    static ArtworkCache* s = new ArtworkCache();
    return *s;
}

ArtworkCache::ArtworkCache() {
    // Covers read from audio files live in the same folder and count against the same limit.
    QObject::connect(&TagService::instance(), &TagService::coversStored, [this](const QStringList& files) {
        for (const QString& file : files)
            noteStored(file);
    });
}

QString ArtworkCache::cacheDirectory() {
    return Platform::instance().paths().cacheDirectory() + QStringLiteral("/artwork_cache");
}

void ArtworkCache::forgetFailures() {
    _failed.clear();
    _failedOrder.clear();
}

void ArtworkCache::_markFailed(const QString& address) {
    // Skipping a known address keeps the set and the queue matched one to one; a duplicate in the
    // queue would later drop the address from the set too early.
    if (_failed.contains(address))
        return;
    _failed.insert(address);
    _failedOrder.push_back(address);
    // With a limit of 500, the 501st failure pushes out the first. With 0 or less, the address
    // just added is dropped at once and nothing is remembered.
    while (int(_failedOrder.size()) > std::max(0, maxFailures)) {
        _failed.remove(_failedOrder.front());
        _failedOrder.pop_front();
    }
}

ArtworkCache::Index& ArtworkCache::_indexed() {
    if (!_index) {
        // Listed once per run; from then on the cache keeps its own count.
        _index.emplace();
        const QFileInfoList files = QDir(cacheDirectory()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : files) {
            _index->files.insert(info.absoluteFilePath(),
                                 {info.size(), info.lastModified().toMSecsSinceEpoch()});
            _index->total += info.size();
        }
    }
    return *_index;
}

qint64 ArtworkCache::cachedBytes() {
    return _indexed().total;
}

void ArtworkCache::noteStored(const QString& file) {
    Index& index = _indexed();
    const QFileInfo info(file);
    const QString key = info.absoluteFilePath();
    // Takes off the old size when a file is replaced; an unknown file counts as 0 bytes. This also
    // covers the first call of a run, when the listing has already counted the new file.
    index.total -= index.files.value(key).bytes;
    const Entry entry{info.size(), _now()};
    index.files.insert(key, entry);
    index.total += entry.bytes;
    _evict();
}

void ArtworkCache::noteUsed(const QString& file) {
    Index& index = _indexed();
    const auto it = index.files.find(QFileInfo(file).absoluteFilePath());
    // Only files in the index are tracked; others are ignored.
    if (it == index.files.end())
        return;
    const qint64 now = _now();
    // The file's time is only touched when it is noticeably older, so scrolling a list does not write.
    if (now - it->lastUse > 60'000) {
        // ReadWrite gives the open file that setFileTime needs without truncating the picture, as
        // WriteOnly would.
        QFile f(file);
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(QDateTime::fromMSecsSinceEpoch(now), QFileDevice::FileModificationTime);
    }
    it->lastUse = now;
}

qint64 ArtworkCache::_now() {
    // Strictly increasing, so that two uses within one millisecond still have an order.
    _lastNow = std::max(QDateTime::currentMSecsSinceEpoch(), _lastNow + 1);
    return _lastNow;
}

void ArtworkCache::_evict() {
    Index& index = _indexed();
    if (index.total <= maxCacheBytes)
        return;
    // The keys are copied out first, because the loop below takes entries from the hash while it
    // runs.
    std::vector<std::pair<qint64, QString>> byAge;
    byAge.reserve(size_t(index.files.size()));
    for (auto it = index.files.cbegin(); it != index.files.cend(); ++it)
        byAge.emplace_back(it->lastUse, it.key());
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [lastUse, file] : byAge) {
        // Stops as soon as the total fits: with a limit of 200, a total of 210 and oldest files of
        // 6 and 7, both go and 197 remains.
        if (index.total <= maxCacheBytes)
            break;
        QFile::remove(file);
        index.total -= index.files.take(file).bytes;
    }
}

bool ArtworkCache::isNetworkAddress(const QString& address) {
    const QString a = address.trimmed();
    return a.startsWith(QLatin1String("http://")) || a.startsWith(QLatin1String("https://"));
}

QString ArtworkCache::cachePath(const QString& address) const {
    // The hex digest is 40 characters without separators, so an address of any length or spelling
    // gives a valid file name, and the same address finds its file again on the next run.
    const QByteArray digest =
        QCryptographicHash::hash(address.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    return cacheDirectory() + u'/' + QString::fromLatin1(digest);
}

QCoro::Task<std::optional<QString>> ArtworkCache::localFile(QString address) {
    address = address.trimmed();
    // A remembered failure answers at once, without looking at the disk or the network.
    if (!isNetworkAddress(address) || _failed.contains(address))
        co_return std::nullopt;
    const QString cached = cachePath(address);
    if (QFileInfo(cached).isFile()) {
        noteUsed(cached);
        co_return cached;
    }

    std::shared_ptr<Pending> pending = _inFlight.value(address);
    if (!pending) {
        pending = std::make_shared<Pending>();
        // Entered before the fetch starts, because a fetch that finishes without suspending
        // removes the entry itself; inserted afterwards, a finished Pending would stay in the
        // table.
        _inFlight.insert(address, pending);
        fireAndForget(_fetch(address, pending), QStringLiteral("Artwork load error: "));
    }
    // A fetch that is already done has sent its signal, and waiting for it now would never end.
    // The shared pointer held here keeps the notifier alive after the fetch has let go of it.
    if (!pending->done)
        co_await qCoro(&pending->notifier, &artwork_detail::Notifier::finished);
    // A copy: the task's co_return moves from what it is given, and every waiter needs the path.
    std::optional<QString> path = pending->path;
    co_return path;
}

QCoro::Task<> ArtworkCache::_fetch(QString address, std::shared_ptr<Pending> pending) {
    std::optional<QString> result;
    try {
        HttpRequest request;
        request.url = QUrl(address);
        request.timeoutMs = kTimeoutMs;
        request.maxBodyBytes = kMaxBytes;
        const HttpResponse response = co_await Platform::instance().http().send(request);
        if (response.ok()) {
            // Only a body that decodes as a picture is kept: an error page served with status 200
            // would otherwise sit in the cache for good.
            QByteArray body = response.body;
            QBuffer buffer(&body);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            if (reader.canRead()) {
                const QString path = cachePath(address);
                QDir().mkpath(QFileInfo(path).path());
                // QSaveFile puts the file in place only on commit, so a failed or short write
                // leaves nothing under the path, where localFile takes any existing file as a
                // finished picture.
                QSaveFile file(path);
                if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit()) {
                    result = path;
                    noteStored(path);
                }
            }
        }
    } catch (const std::exception&) {
        // A picture that cannot be fetched shows the placeholder; nothing is reported.
    }
    // A refused response, an undecodable body, a failed write and an exception all end here with
    // no result.
    if (!result)
        _markFailed(address);
    // The outcome is recorded before the signal, since waiters read the path as soon as they
    // resume. With the entry already gone, a new request for the address goes by the disk or the
    // failed set.
    _inFlight.remove(address);
    pending->path = result;
    pending->done = true;
    Q_EMIT pending->notifier.finished();
}
