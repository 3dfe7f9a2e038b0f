// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/json.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

/// Where a song comes from; the index is the declaration order and the name is the stored form.
enum class SongSourceKind { local = 0, radio = 1, podcast = 2 };

QString songSourceKindName(SongSourceKind kind);
/// The kind whose name equals @p name exactly; local when none does.
SongSourceKind songSourceKindFromName(const QString& name);

/// One playable item: a local audio file, an internet radio station or a podcast episode.
/// A plain value: copies are independent, and whoever changes a field changes only its own copy.
/// Songs are compared by id only.
class Song {
public:
    Song() = default;
    Song(int64_t id, QString title, QString artist, std::optional<QString> album, int64_t duration,
         QString data, std::optional<QString> folder = std::nullopt,
         std::optional<int64_t> albumId = std::nullopt, std::optional<QString> uri = std::nullopt,
         std::optional<QString> artworkUrl = std::nullopt, SongSourceKind sourceKind = SongSourceKind::local);

    int64_t id = 0;
    QString title;
    QString artist;
    std::optional<QString> album;
    int64_t duration = 0; ///< milliseconds, 0 when unknown
    QString data;
    std::optional<QString> folder;
    std::optional<int64_t> albumId;
    std::optional<QString> uri;
    std::optional<QString> artworkUrl;
    SongSourceKind sourceKind = SongSourceKind::local;

    QString displayArtist() const;
    QString displayAlbum() const;
    /// The address playback and casting use.
    QString playbackUri() const;
    bool hasPlayableSource() const;

    /// A negative id for a remote item, stable across runs and machines.
    static int64_t remoteIdFor(const QString& key);

    OrderedJson toJson() const;
    /// Reads a decoded JSON object; throws FormatException on a present value of the wrong type.
    static Song fromMap(const OrderedJson& map);
};

// Every member (texts, optional texts, numbers) can be moved in memory as raw bytes, so lists of songs
// grow by reallocating instead of moving each song on its own.
Q_DECLARE_TYPEINFO(Song, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Song)
