// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QList>
#include <QMetaType>
#include <QString>

/// A user's named list of songs, in order, duplicates allowed.
class Playlist {
public:
    Playlist() = default;
    Playlist(QString id, QString name, QList<Song> songs);

    QString id; ///< creation time in milliseconds since the epoch, in decimal
    QString name;
    QList<Song> songs;

    OrderedJson toJson() const;
    /// Throws FormatException when a key is missing or mistyped, or any song fails to read.
    static Playlist fromJson(const OrderedJson& map);
};

Q_DECLARE_METATYPE(Playlist)
