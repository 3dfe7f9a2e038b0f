// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/album.h"
#include "screens/list_model_base.h"

#include <QList>

/// The album rows for QML: each album as a value (to hand to the detail page) and its shown texts.
class AlbumListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the albums state")

public:
    enum Role {
        AlbumRole = Qt::UserRole + 1,
        AlbumIdRole,
        DisplayNameRole,
        DisplayArtistRole,
        SongCountRole,
        FirstSongIdRole
    };

    explicit AlbumListModel(QObject* parent = nullptr) : ListModelBase(parent) {}

    void setAlbums(QList<Album> albums);
    const QList<Album>& albums() const { return _albums; }
    int count() const override { return int(_albums.size()); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant rowData(int row, int role) const override;

private:
    QList<Album> _albums;
};
