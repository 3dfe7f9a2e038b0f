// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/json.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

/// A group of local songs (one directory).
class Album {
public:
    Album() = default;
    Album(int64_t id, QString name, QString artist, std::optional<int64_t> artistId, int64_t songCount,
          std::optional<int64_t> year, int64_t firstSongId);

    int64_t id = 0;
    QString name;
    QString artist;
    std::optional<int64_t> artistId;
    int64_t songCount = 0;
    std::optional<int64_t> year;
    int64_t firstSongId = 0;

    QString displayName() const;
    QString displayArtist() const;
    OrderedJson toJson() const;

    /// Albums are the same album when their ids are equal.
    friend bool operator==(const Album& a, const Album& b) { return a.id == b.id; }
};

Q_DECLARE_METATYPE(Album)
