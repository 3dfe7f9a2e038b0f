// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/album_list_model.h"

// Holds the album rows for the views as one list that is replaced whole, never edited row by row.
// setAlbums swaps it inside a model reset, so attached views drop their old rows and ask again
// through rowCount and data.
void AlbumListModel::setAlbums(QList<Album> albums) {
    const int before = count();
    beginResetModel();
    _albums = std::move(albums);
    endResetModel();
    // Sent after the reset, so a reader of count already sees the new list. Swapping three albums
    // for three others resets the rows but sends no countChanged.
    if (count() != before)
        Q_EMIT countChanged();
}

int AlbumListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant AlbumListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Album& album = _albums[index.row()];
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
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumListModel::roleNames() const {
    return {{AlbumRole, "album"},
            {AlbumIdRole, "albumId"},
            {DisplayNameRole, "displayName"},
            {DisplayArtistRole, "displayArtist"},
            {SongCountRole, "songCount"}};
}
