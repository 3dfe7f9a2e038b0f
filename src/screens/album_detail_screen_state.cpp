// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/album_detail_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "screens/screen_playback.h"
#include "services/local_music_service.h"
#include "services/tag_service.h"

#include <QJSValue>
#include <QVariantMap>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Loads an album's songs, keeps them in album order and follows later tag changes. setAlbum()
// starts _loadSongs() when the id changes, and a ticket lets only the latest load fill the list.
// _onTagsChanged() sorts again and takes the album's name and artist from the songs; comparing ids
// by position decides whether the model gets updateSource() or setSongs().
bool sameOrder(const QList<Song>& a, const QList<Song>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id)
            return false;
    return true;
}

} // namespace

AlbumDetailScreenState::AlbumDetailScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()) {
    connect(&TagService::instance(), &TagService::tagsChanged, this, &AlbumDetailScreenState::_onTagsChanged);
}

void AlbumDetailScreenState::_onTagsChanged() {
    // A running load will replace and sort the list itself, so reordering the old songs would be
    // wasted.
    if (_loading || _songs.count() == 0)
        return;
    // Track numbers come with the tags, so the order may change; the album's name and artist follow
    // its first song's tags.
    QList<Song> tagged = _inAlbumOrder(TagService::instance().applied(_songs.songs()));
    // Grouped now, because tagged is moved from just below.
    const QList<Album> grouped = LocalMusicService::_albumsFromSongs(tagged);
    if (sameOrder(tagged, _songs.songs()))
        _songs.updateSource(std::make_shared<const QList<Song>>(std::move(tagged)));
    else
        _songs.setSongs(std::move(tagged));
    // Songs whose tags spread them over several albums give no single name, so the header stays as
    // it is.
    if (grouped.size() != 1)
        return;
    const Album& now = grouped.first();
    if (now.name == _album.name && now.artist == _album.artist)
        return;
    // The id is kept, so setAlbum() with the same id still does not reload the songs.
    _album = Album(_album.id, now.name, now.artist, _album.artistId, _album.songCount, _album.year,
                   _album.firstSongId);
    Q_EMIT albumChanged();
}

AlbumDetailScreenState::~AlbumDetailScreenState() = default;

QList<Song> AlbumDetailScreenState::_inAlbumOrder(QList<Song> songs) {
    struct Key {
        bool unnumbered;
        int disc;
        int track;
        QString title;
        qsizetype index;
    };
    const TagService& tags = TagService::instance();
    std::vector<Key> keys;
    keys.reserve(size_t(songs.size()));
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const auto [disc, track] = tags.discAndTrack(songs[i]);
        // A track without a disc number is on the first disc.
        keys.push_back({track <= 0, track <= 0 ? 0 : std::max(disc, 1), std::max(track, 0),
                        songs[i].title.toLower(), i});
    }
    // Numbered tracks come first, by disc, track and lower-case title; the others follow by title,
    // their disc and track both being 0. Disc 0 track 2 counts as disc 1, so it precedes disc 2
    // track 1. Equal keys keep their incoming order.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.unnumbered, a.disc, a.track, a.title) <
               std::tie(b.unnumbered, b.disc, b.track, b.title);
    });
    QList<Song> out;
    out.reserve(songs.size());
    // Each index occurs once in keys, so no song is moved from twice.
    for (const Key& key : keys)
        out.append(std::move(songs[key.index]));
    return out;
}

// Takes an Album, or a script object or map with an "id"; anything else leaves the current album
// in place.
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
    setAlbum(Album(map.value(QStringLiteral("id")).toLongLong(), map.value(QStringLiteral("name")).toString(),
                   map.value(QStringLiteral("artist")).toString(), std::nullopt,
                   map.value(QStringLiteral("songCount")).toLongLong(), std::nullopt,
                   map.value(QStringLiteral("firstSongId")).toLongLong()));
}

void AlbumDetailScreenState::setAlbum(const Album& album) {
    if (_hasAlbum && album.id == _album.id && album.name == _album.name && album.artist == _album.artist)
        return;
    // A new name or artist under the same id refreshes the header without loading again.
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
    const RequestTicket ticket = _load.next();
    // Overlapping loads announce the start once. An overtaken load returns without clearing the
    // flag, which is left to the latest one.
    if (!_loading) {
        _loading = true;
        Q_EMIT changed();
    }
    QList<Song> songs = co_await _scanner->fetchSongsFromAlbum(_album.id);
    // Dropped when the page was closed, or when it was given another album meanwhile.
    if (!ticket)
        co_return;
    _songs.setSongs(_inAlbumOrder(std::move(songs)));
    _loading = false;
    Q_EMIT changed();
}
