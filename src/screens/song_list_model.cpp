// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/song_list_model.h"

#include <numeric>

// Presents songs to views through two parts: a shared, read-only source list and _rows, the source
// index behind each visible row. setSongs and setRows replace both with a full model reset, while
// updateSource swaps only the source when its length is unchanged. Reads go through _rows, so rows
// {4, 1} show source songs 4 and 1.
SongListModel::SongListModel(QObject* parent)
    : QAbstractListModel(parent), _source(std::make_shared<const QList<Song>>()) {}

void SongListModel::setRows(std::shared_ptr<const QList<Song>> source, QList<int> rows) {
    // Taken before _rows is replaced: swapping 5 rows for 5 others resets the views but emits no
    // countChanged.
    const int before = count();
    beginResetModel();
    // A null source becomes an empty list, so _source can be dereferenced without a check.
    _source = source ? std::move(source) : std::make_shared<const QList<Song>>();
    _rows = std::move(rows);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

void SongListModel::setSongs(QList<Song> songs) {
    QList<int> rows(songs.size());
    // Row n maps to song n: three songs give 0, 1, 2.
    std::iota(rows.begin(), rows.end(), 0);
    setRows(std::make_shared<const QList<Song>>(std::move(songs)), std::move(rows));
}

void SongListModel::updateSource(std::shared_ptr<const QList<Song>> source) {
    if (!source || source->size() != _source->size()) {
        setRows(std::move(source), _rows);
        return;
    }
    _source = std::move(source);
    // With no rows, the last index would be -1, which is no valid range to announce.
    if (!_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(_rows.size()) - 1));
}

QList<Song> SongListModel::songs() const {
    QList<Song> out;
    out.reserve(_rows.size());
    for (int row : _rows)
        out.append((*_source)[row]);
    return out;
}

int SongListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has children only under the invalid root index.
    return parent.isValid() ? 0 : count();
}

QVariant SongListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Song& song = at(index.row());
    switch (role) {
    case SongRole:
        return QVariant::fromValue(song);
    case TitleRole:
    case Qt::DisplayRole:
        return song.title;
    case ArtistRole:
        return song.artist;
    case SongIdRole:
        return qlonglong(song.id);
    case DisplayArtistRole:
        return song.displayArtist();
    case ArtworkUrlRole:
        return song.artworkUrl.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> SongListModel::roleNames() const {
    return {{SongRole, "song"},
            {TitleRole, "title"},
            {ArtistRole, "artist"},
            {SongIdRole, "songId"},
            {DisplayArtistRole, "displayArtist"},
            {ArtworkUrlRole, "artworkUrl"}};
}
