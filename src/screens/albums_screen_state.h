// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"
#include "screens/album_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LocalMusicService;

/// The albums tab: its own scanner, a loading flag, and the albums (one per directory) by name. It
/// loads once when made; the library makes a new one whenever its number of songs changes.
class AlbumsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(AlbumListModel* albums READ albumsModel CONSTANT)

public:
    explicit AlbumsScreenState(QObject* parent = nullptr);
    ~AlbumsScreenState() override;

    bool loading() const { return _loading; }
    AlbumListModel* albumsModel() { return &_albums; }
    QList<Album> albums() const { return _albums.albums(); }

    /// The album of row @p index as a value for the detail page; invalid for a row that is not there.
    Q_INVOKABLE QVariant albumAt(int index) const;
    /// The songs of row @p index's album from the last scan, for the queue menu.
    Q_INVOKABLE QVariantList albumSongs(int index) const;

    QCoro::Task<> _loadAlbums();

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<LocalMusicService> _scanner;
    bool _loading = true;
    AlbumListModel _albums;
    Lifetime _lifetime;
};
