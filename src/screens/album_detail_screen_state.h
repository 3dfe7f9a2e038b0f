// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/album.h"
#include "platform/latest_request.h"
#include "screens/song_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LocalMusicService;

/// One album's page: scans with its own scanner when it is given the album, then lists the album's
/// songs in disc and track order (title order among equal numbers, songs without a track number after
/// the numbered ones) and plays them in that order. The song count is what this scan found, which can differ
/// from the list's count when the disk changed in between.
class AlbumDetailScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant album READ album WRITE setAlbum NOTIFY albumChanged)
    Q_PROPERTY(QString title READ title NOTIFY albumChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY albumChanged)
    Q_PROPERTY(QString heroTag READ heroTag NOTIFY albumChanged)
    /// A song of the album whose cover the header shows (the album's first song).
    Q_PROPERTY(qint64 coverSongId READ coverSongId NOTIFY albumChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY changed)
    Q_PROPERTY(SongListModel* songs READ songsModel CONSTANT)

public:
    explicit AlbumDetailScreenState(QObject* parent = nullptr);
    ~AlbumDetailScreenState() override;

    QVariant album() const { return QVariant::fromValue(_album); }
    /// Takes an Album value (or its JSON form as a map) and loads its songs.
    void setAlbum(const QVariant& album);
    void setAlbum(const Album& album);

    /// The album's name, or "Unknown Album" when it is blank.
    QString title() const { return _album.displayName(); }
    /// The album's artist, or "Unknown Artist" when it is blank.
    QString artist() const { return _album.displayArtist(); }
    /// "album_" and the album's id: the square that moves from the list row into the header.
    qint64 coverSongId() const { return _album.firstSongId; }
    QString heroTag() const { return QStringLiteral("album_") + QString::number(_album.id); }
    bool loading() const { return _loading; }
    bool canPlay() const { return !_loading && _songs.count() > 0; }
    SongListModel* songsModel() { return &_songs; }
    QList<Song> songs() const { return _songs.songs(); }

    /// "play_album": the album's songs from the first.
    Q_INVOKABLE void playAlbum();
    /// A tap on row @p index: the whole album, starting with that song.
    Q_INVOKABLE void playAt(int index);

    /// @p songs in album order, by the track numbers their tags give.
    static QList<Song> _inAlbumOrder(QList<Song> songs);

    QCoro::Task<> _loadSongs();
    /// Tags arrived: the songs and the album's name and artist take them.
    void _onTagsChanged();

Q_SIGNALS:
    void albumChanged();
    void changed();

private:
    std::unique_ptr<LocalMusicService> _scanner;
    Album _album;
    bool _hasAlbum = false;
    bool _loading = true;
    SongListModel _songs;
    LatestRequest _load;
};
