// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/song_list_model.h"

#include <numeric>

// Shows songs to QML through a shared immutable list and a list of indices into it. setRows
// replaces both inside a model reset, and setSongs feeds it every index; updateSource swaps only
// the list and announces changed data. _source is never null, as an empty list stands in, but row
// indices are not checked, so callers must keep them within the source.
SongListModel::SongListModel(QObject* parent)
    : ListModelBase(parent), _source(std::make_shared<const QList<Song>>()) {}

void SongListModel::setRows(std::shared_ptr<const QList<Song>> source, QList<int> rows) {
    resetRows([&] {
        _source = source ? std::move(source) : std::make_shared<const QList<Song>>();
        _rows = std::move(rows);
    });
}

void SongListModel::setSongs(QList<Song> songs) {
    QList<int> rows(songs.size());
    // Three songs give the rows 0, 1, 2.
    std::iota(rows.begin(), rows.end(), 0);
    setRows(std::make_shared<const QList<Song>>(std::move(songs)), std::move(rows));
}

void SongListModel::updateSource(std::shared_ptr<const QList<Song>> source) {
    // Equal length is the only thing tested; that the songs kept their places is the caller's
    // promise.
    if (!source || source->size() != _source->size()) {
        setRows(std::move(source), _rows);
        return;
    }
    _source = std::move(source);
    // An empty model has no valid index to report. No roles are named, which tells views that all
    // may have changed.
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

QVariant SongListModel::rowData(int row, int role) const {
    const Song& song = at(row);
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
