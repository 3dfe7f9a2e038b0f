// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/artwork_state.h"

#include "platform/async.h"
#include "services/tag_service.h"
#include "widgets/artwork_cache.h"

// Turns a song id, an artwork address and a pixel size into one local picture URL for the view. A
// change of id or address runs _load, which settles a non-web address at once and hands a web
// address to a coroutine. Every load takes a ticket, so a fetch overtaken by a later load ends
// without touching the state.
ArtworkState::ArtworkState(QObject* parent) : QObject(parent) {
    // A local song's cover appears once its tags have been read.
    connect(&TagService::instance(), &TagService::tagsChanged, this, [this] {
        if (_songId > 0 && !ArtworkCache::isNetworkAddress(_artworkUrl))
            _load();
    });
}

void ArtworkState::setPixelSize(int pixels) {
    if (pixels == _pixelSize)
        return;
    _pixelSize = pixels;
    Q_EMIT pixelSizeChanged();
    // A web picture is looked up by its address alone, so a new size matters just for a local
    // cover.
    if (_songId > 0 && !ArtworkCache::isNetworkAddress(_artworkUrl))
        _load();
}

void ArtworkState::setSongId(qint64 id) {
    if (id == _songId)
        return;
    _songId = id;
    Q_EMIT songIdChanged();
    _load();
}

void ArtworkState::setArtworkUrl(const QString& url) {
    if (url == _artworkUrl)
        return;
    _artworkUrl = url;
    Q_EMIT artworkUrlChanged();
    _load();
}

void ArtworkState::pictureFailed() {
    // Comes first so that a fetch still under way cannot bring a picture back after the failure.
    _loadRequest.supersede();
    _setLoading(false);
    _setSource(QUrl());
}

void ArtworkState::_load() {
    // Taken for local covers too: it outdates a web fetch still running for the previous song,
    // whose late result would otherwise replace the cover.
    const RequestTicket ticket = _loadRequest.next();
    const QString address = _artworkUrl.trimmed();
    if (!ArtworkCache::isNetworkAddress(address)) {
        _setLoading(false);
        // Local songs have positive ids; remote items negative ones.
        const std::optional<QString> cover =
            _songId > 0 ? TagService::instance().coverFile(_songId, _pixelSize) : std::nullopt;
        if (cover)
            ArtworkCache::instance().noteUsed(*cover);
        _setSource(cover ? QUrl::fromLocalFile(*cover) : QUrl());
        return;
    }
    // The previous song's picture must not stay up while the new one is fetched.
    if (_source.isValid() && QUrl::fromLocalFile(ArtworkCache::instance().cachePath(address)) != _source)
        _setSource(QUrl());
    fireAndForget(_loadTask(address, ticket), QStringLiteral("Artwork load error: "));
}

QCoro::Task<> ArtworkState::_loadTask(QString address, RequestTicket ticket) {
    _setLoading(true);
    const std::optional<QString> path = co_await ArtworkCache::instance().localFile(address);
    // An outdated task leaves _loading alone as well, since whatever superseded it has already set
    // that flag.
    if (!ticket)
        co_return; // removed, or rebuilt with another address meanwhile
    _setLoading(false);
    _setSource(path ? QUrl::fromLocalFile(*path) : QUrl());
}

void ArtworkState::_setSource(const QUrl& source) {
    if (source == _source)
        return;
    _source = source;
    Q_EMIT sourceChanged();
}

void ArtworkState::_setLoading(bool loading) {
    if (loading == _loading)
        return;
    _loading = loading;
    Q_EMIT loadingChanged();
}
