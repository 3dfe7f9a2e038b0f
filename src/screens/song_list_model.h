// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "screens/list_model_base.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

#include <memory>

/// A list of songs for QML views: rows are picked out of a shared source list by index, so a filtered
/// view of 20,000 songs costs one index per row and no copies of the songs.
class SongListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen states")

public:
    enum Role {
        SongRole = Qt::UserRole + 1,
        TitleRole,
        ArtistRole,
        SongIdRole,
        DisplayArtistRole,
        ArtworkUrlRole
    };

    explicit SongListModel(QObject* parent = nullptr);

    /// Shows @p rows of @p source, in that order.
    void setRows(std::shared_ptr<const QList<Song>> source, QList<int> rows);
    /// Shows every song of @p songs.
    void setSongs(QList<Song> songs);
    /// The same rows of a new version of the source list (same length, songs in the same places, new
    /// field values): the views update their rows in place and keep their scroll position.
    void updateSource(std::shared_ptr<const QList<Song>> source);

    int count() const override { return int(_rows.size()); }
    /// The songs shown, in row order.
    QList<Song> songs() const;
    const Song& at(int row) const { return (*_source)[_rows[row]]; }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant rowData(int row, int role) const override;

private:
    std::shared_ptr<const QList<Song>> _source;
    QList<int> _rows;
};
