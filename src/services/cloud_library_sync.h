// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/json.h"
#include "models/playlist.h"
#include "models/song.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

/// The JSON coding of favorites and playlists as they are stored and synced, and the matching of
/// stored songs to the songs present on this device. A local song's id is only meaningful on the
/// device that scanned it, so stored songs are matched by normalised title, artist and duration.
/// Static operations only; holds no state.
class CloudLibrarySync {
public:
    /// Strict key → song and loose key → song over one list of local songs; the first song per key wins.
    /// The maps hold positions in @ref songs plus one (the list is shared with the caller, not copied).
    struct LocalIndex {
        QList<Song> songs;
        QHash<QString, qsizetype> strict;
        QHash<QString, qsizetype> loose;
    };

    /// One favorite metadata record, keys in their stored order.
    static OrderedJson songToFavoriteMeta(const Song& song);
    /// A favorites text: a JSON array of favorite metadata records.
    static QString encodeFavoritesMeta(const QList<Song>& songs);
    /// The songs of a favorites text. No text, text that is not a JSON array, or any record that fails
    /// to read gives an empty list; array elements that are not objects are skipped.
    static QList<Song> decodeFavoritesMeta(const std::optional<QString>& text);
    /// One decoded record; a remote record without an id gets a stable negative one from its address.
    /// Throws FormatException when the record is malformed.
    static Song favoriteMetaToSong(const OrderedJson& map);

    /// A playlists text: a JSON array of playlist records.
    static QString encodePlaylistsJson(const QList<Playlist>& playlists);
    /// The playlists of a playlists text; any malformed playlist gives an empty list as a whole.
    static QList<Playlist> decodePlaylistsJson(const QString& text);

    /// Trimmed, then lower-cased.
    static QString normalize(const QString& text);
    /// "title|artist", with "|duration" appended when a duration of at least 1 is given.
    static QString matchKey(const QString& title, const QString& artist,
                            std::optional<int64_t> duration = std::nullopt);
    /// The strict key: title, artist and duration.
    static QString songKey(const Song& song);
    /// The loose key: title and artist only.
    static QString songKeyLoose(const Song& song);

    static LocalIndex buildIndex(const QList<Song>& localSongs);
    /// The local song with the same strict key, else the one with the same loose key, else none.
    /// The song's source kind is not looked at.
    static std::optional<Song> findMatch(const Song& song, const LocalIndex& index);

    /// The favorites to show: local favorites replaced by their local match (dropped without one),
    /// radio and podcast favorites kept as stored, each distinct favorite once, first one wins.
    static QList<Song> rematchFavorites(const QList<Song>& storedFavorites, const QList<Song>& localSongs);
    /// Each playlist rebuilt from local songs: every stored song, of whatever kind, replaced by its
    /// local match or dropped. Ids, names, order and duplicates are kept.
    static QList<Playlist> rematchPlaylists(const QList<Playlist>& storedPlaylists,
                                            const QList<Song>& localSongs);

private:
    static const Song* _lookup(const Song& song, const LocalIndex& index);
};
