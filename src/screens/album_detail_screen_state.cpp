// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/album_detail_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "screens/screen_playback.h"
#include "services/local_music_service.h"
#include "services/tag_service.h"

#include <QJSValue>
#include <QPointer>
#include <QVariantMap>

// Backs an album page: an album given from QML or C++ becomes the header, its songs are fetched by
// album id into the row list, and playback starts a queue from those rows. Later tag changes
// refresh rows and header in place, without another fetch. A generation counter ties each fetch to
// the album that asked for it.
AlbumDetailScreenState::AlbumDetailScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()) {
    connect(&TagService::instance(), &TagService::tagsChanged, this, &AlbumDetailScreenState::_onTagsChanged);
}

void AlbumDetailScreenState::_onTagsChanged() {
    if (_loading || _songs.count() == 0)
        return;
    // The rows keep their places; the album's name and artist follow its first song's tags.
    auto tagged = std::make_shared<const QList<Song>>(TagService::instance().applied(_songs.songs()));
    const QList<Album> grouped = LocalMusicService::_albumsFromSongs(*tagged);
    _songs.updateSource(std::move(tagged));
    // Edited tags can split the rows into several albums; the header then stays as it was, since
    // no single name fits.
    if (grouped.size() != 1)
        return;
    const Album& now = grouped.first();
    if (now.name == _album.name && now.artist == _album.artist)
        return;
    // Only name and artist change. Keeping the id means the page still stands for the same album.
    _album = Album(_album.id, now.name, now.artist, _album.artistId, _album.songCount, _album.year,
                   _album.firstSongId);
    Q_EMIT albumChanged();
}

AlbumDetailScreenState::~AlbumDetailScreenState() = default;

void AlbumDetailScreenState::setAlbum(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Album>()) {
        setAlbum(value.value<Album>());
        return;
    }
    QVariant plain = value;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        plain = value.value<QJSValue>().toVariant();
    if (!plain.canConvert<QVariantMap>())
        return;
    const QVariantMap map = plain.toMap();
    if (!map.contains(QStringLiteral("id")))
        return;
    // Keys missing from the map become 0 or empty text.
    setAlbum(Album(map.value(QStringLiteral("id")).toLongLong(), map.value(QStringLiteral("name")).toString(),
                   map.value(QStringLiteral("artist")).toString(), std::nullopt,
                   map.value(QStringLiteral("songCount")).toLongLong(), std::nullopt,
                   map.value(QStringLiteral("firstSongId")).toLongLong()));
}

void AlbumDetailScreenState::setAlbum(const Album& album) {
    if (_hasAlbum && album.id == _album.id && album.name == _album.name && album.artist == _album.artist)
        return;
    // The songs depend on the id alone, so the same id with a new name or artist updates the
    // header without loading again.
    const bool sameId = _hasAlbum && album.id == _album.id;
    _album = album;
    _hasAlbum = true;
    Q_EMIT albumChanged();
    if (!sameId)
        fireAndForget(_loadSongs(), QStringLiteral("Album load failed: "));
}

void AlbumDetailScreenState::playAlbum() {
    if (_songs.count() == 0)
        return;
    screen_playback::startQueue(_songs.songs(), 0);
}

void AlbumDetailScreenState::playAt(int index) {
    if (index < 0 || index >= _songs.count())
        return;
    screen_playback::startQueue(_songs.songs(), index);
}

QCoro::Task<> AlbumDetailScreenState::_loadSongs() {
    QPointer<AlbumDetailScreenState> self(this);
    // Numbers this load so that a later one outdates it: if album A starts as 1 and album B as 2,
    // A's result finds 2 in the counter and is dropped, leaving the loading flag for B to clear.
    const int generation = ++_generation;
    if (!_loading) {
        _loading = true;
        Q_EMIT changed();
    }
    QList<Song> songs = co_await _scanner->fetchSongsFromAlbum(_album.id);
    // Dropped when the page was closed, or when it was given another album meanwhile.
    if (!self || generation != _generation)
        co_return;
    _songs.setSongs(std::move(songs));
    _loading = false;
    Q_EMIT changed();
}
