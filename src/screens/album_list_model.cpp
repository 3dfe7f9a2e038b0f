// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/album_list_model.h"

// Puts albums before QML as rows: setAlbums replaces the whole list inside resetRows, and rowData
// answers one role of one row from it, under the names that roleNames gives those roles.
void AlbumListModel::setAlbums(QList<Album> albums) {
    resetRows([&] { _albums = std::move(albums); });
}

QVariant AlbumListModel::rowData(int row, int role) const {
    // The row is used as it comes, so the caller must pass 0 … count() - 1.
    const Album& album = _albums[row];
    switch (role) {
    case AlbumRole:
        return QVariant::fromValue(album);
    case AlbumIdRole:
        return qlonglong(album.id);
    case DisplayNameRole:
    case Qt::DisplayRole:
        return album.displayName();
    case DisplayArtistRole:
        return album.displayArtist();
    case SongCountRole:
        return qlonglong(album.songCount);
    case FirstSongIdRole:
        return qint64(album.firstSongId);
    // A role outside the enum, apart from Qt::DisplayRole, gets an invalid QVariant.
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumListModel::roleNames() const {
    return {{AlbumRole, "album"},
            {AlbumIdRole, "albumId"},
            {DisplayNameRole, "displayName"},
            {DisplayArtistRole, "displayArtist"},
            {SongCountRole, "songCount"},
            {FirstSongIdRole, "firstSongId"}};
}
