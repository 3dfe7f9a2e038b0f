// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/artwork_cache.h"

#include "platform/async.h"
#include "platform/platform.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <QCoroSignal>

struct ArtworkCache::Pending {
    bool done = false;
    std::optional<QString> path;
    artwork_detail::Notifier notifier;
};

ArtworkCache& ArtworkCache::instance() {
    static ArtworkCache* s = new ArtworkCache();
    return *s;
}

bool ArtworkCache::isNetworkAddress(const QString& address) {
    const QString a = address.trimmed();
    return a.startsWith(QLatin1String("http://")) || a.startsWith(QLatin1String("https://"));
}

QString ArtworkCache::cachePath(const QString& address) const {
    const QByteArray digest =
        QCryptographicHash::hash(address.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    return Platform::instance().paths().applicationSupportDirectory() + QStringLiteral("/artwork_cache/") +
           QString::fromLatin1(digest);
}

QCoro::Task<std::optional<QString>> ArtworkCache::localFile(QString address) {
    address = address.trimmed();
    if (!isNetworkAddress(address) || _failed.contains(address))
        co_return std::nullopt;
    const QString cached = cachePath(address);
    if (QFileInfo(cached).isFile())
        co_return cached;

    std::shared_ptr<Pending> pending = _inFlight.value(address);
    if (!pending) {
        pending = std::make_shared<Pending>();
        _inFlight.insert(address, pending);
        fireAndForget(_fetch(address, pending), QStringLiteral("Artwork load error: "));
    }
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
                QSaveFile file(path);
                if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit())
                    result = path;
            }
        }
    } catch (const std::exception&) {
        // A picture that cannot be fetched shows the placeholder; nothing is reported.
    }
    if (!result)
        _failed.insert(address);
    _inFlight.remove(address);
    pending->path = result;
    pending->done = true;
    Q_EMIT pending->notifier.finished();
}
