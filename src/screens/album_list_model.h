// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/album.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

/// The album rows for QML: each album as a value (to hand to the detail page) and its shown texts.
class AlbumListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the albums state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        AlbumRole = Qt::UserRole + 1,
        AlbumIdRole,
        DisplayNameRole,
        DisplayArtistRole,
        SongCountRole
    };

    explicit AlbumListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setAlbums(QList<Album> albums);
    const QList<Album>& albums() const { return _albums; }
    int count() const { return int(_albums.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Album> _albums;
};
