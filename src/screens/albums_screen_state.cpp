// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/albums_screen_state.h"

#include "platform/async.h"
#include "services/local_music_service.h"
#include "services/tag_service.h"

#include <algorithm>

// Loads the albums once on construction and afterwards keeps their names in step with the tags.
// _loadAlbums fills the model and clears _loading; until then the tag handler returns early, as
// the first scan has not been taken over yet. Later tag changes regroup the scanner's songs with
// the tags applied, and the model is reset only when an id, name or artist differs. albumSongs
// reads the scanner's songs, not the model.
AlbumsScreenState::AlbumsScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()) {
    // Album names come from the tags of each album's first song once they have been read.
    connect(&TagService::instance(), &TagService::tagsChanged, this, [this] {
        if (_loading)
            return;
        QList<Album> albums =
            LocalMusicService::_albumsFromSongs(TagService::instance().applied(_scanner->songs()));
        // Albums are equal by id alone; what matters here is what they show.
        const QList<Album>& shown = _albums.albums();
        const bool same = std::equal(albums.begin(), albums.end(), shown.begin(), shown.end(),
                                     [](const Album& a, const Album& b) {
                                         return a.id == b.id && a.name == b.name && a.artist == b.artist;
                                     });
        if (!same)
            _albums.setAlbums(std::move(albums));
    });
    fireAndForget(_loadAlbums(), QStringLiteral("Albums load failed: "));
}

AlbumsScreenState::~AlbumsScreenState() = default;

QVariant AlbumsScreenState::albumAt(int index) const {
    if (index < 0 || index >= _albums.count())
        return {};
    return QVariant::fromValue(_albums.albums()[index]);
}

QVariantList AlbumsScreenState::albumSongs(int index) const {
    QVariantList out;
    if (index < 0 || index >= _albums.count())
        return out;
    const int64_t id = _albums.albums()[index].id;
    // A song without an album id counts as id 0, so it is listed only under an album whose own id
    // is 0.
    for (const Song& song : _scanner->songs())
        if (song.albumId.value_or(0) == id)
            out.append(QVariant::fromValue(song));
    return out;
}

QCoro::Task<> AlbumsScreenState::_loadAlbums() {
    const RequestTicket alive = _lifetime.ticket();
    QList<Album> albums = co_await _scanner->fetchAlbums();
    // The page can be gone when the scan resumes; past this point members are touched.
    if (!alive)
        co_return;
    _albums.setAlbums(std::move(albums));
    _loading = false;
    Q_EMIT changed();
}
