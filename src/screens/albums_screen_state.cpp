// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/albums_screen_state.h"

#include "platform/async.h"
#include "services/local_music_service.h"

#include <QPointer>

AlbumsScreenState::AlbumsScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()) {
    fireAndForget(_loadAlbums(), QStringLiteral("Albums load failed: "));
}

AlbumsScreenState::~AlbumsScreenState() = default;

QVariant AlbumsScreenState::albumAt(int index) const {
    if (index < 0 || index >= _albums.count())
        return {};
    return QVariant::fromValue(_albums.albums()[index]);
}

QCoro::Task<> AlbumsScreenState::_loadAlbums() {
    QPointer<AlbumsScreenState> self(this);
    QList<Album> albums = co_await _scanner->fetchAlbums();
    if (!self)
        co_return;
    _albums.setAlbums(std::move(albums));
    _loading = false;
    Q_EMIT changed();
}
