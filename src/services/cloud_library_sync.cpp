// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/cloud_library_sync.h"

#include <QSet>

#include <exception>
#include <utility>

using json_util::toStd;

namespace {

// Turns favorites and playlists into JSON text and back, and finds the counterpart of each stored
// song among the songs on the device. Decoding and matching are separate steps: the decoders only
// rebuild songs from text, and the rematch functions then index the local list once and look each
// stored song up in it. Index and look-up both take their keys from looseKey and must go on doing
// so, since a key spelled differently on one side would never be found.
OrderedJson optText(const std::optional<QString>& v) {
    return v ? OrderedJson(toStd(*v)) : OrderedJson(nullptr);
}

} // namespace

// Absent optional fields are written as null instead of being left out, so each record carries the
// same keys.
OrderedJson CloudLibrarySync::songToFavoriteMeta(const Song& song) {
    OrderedJson j = OrderedJson::object();
    j["id"] = song.id;
    j["title"] = toStd(song.title);
    j["artist"] = toStd(song.artist);
    j["album"] = optText(song.album);
    j["duration"] = song.duration;
    j["data"] = toStd(song.data);
    j["uri"] = optText(song.uri);
    j["artworkUrl"] = optText(song.artworkUrl);
    j["sourceKind"] = toStd(songSourceKindName(song.sourceKind));
    j["folder"] = optText(song.folder);
    j["albumId"] = song.albumId ? OrderedJson(*song.albumId) : OrderedJson(nullptr);
    return j;
}

QString CloudLibrarySync::encodeFavoritesMeta(const QList<Song>& songs) {
    OrderedJson arr = OrderedJson::array();
    for (const Song& s : songs)
        arr.push_back(songToFavoriteMeta(s));
    return json_util::dumpQ(arr);
}

QList<Song> CloudLibrarySync::decodeFavoritesMeta(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return {};
    try {
        const OrderedJson decoded = json_util::parse(*text);
        if (!decoded.is_array())
            return {};
        QList<Song> out;
        out.reserve(qsizetype(decoded.size()));
        for (const auto& element : decoded) {
            if (element.is_object())
                out.append(favoriteMetaToSong(element));
        }
        return out;
    } catch (const std::exception&) {
        // One unreadable record makes the whole text unreadable: half a list would look complete.
        return {};
    }
}

Song CloudLibrarySync::favoriteMetaToSong(const OrderedJson& map) {
    Song song = Song::fromMap(map);
    if (song.id != 0)
        return song;
    // A local song may keep id 0, because rematching finds the device's own song by title and
    // artist and takes over that song's id.
    if (song.sourceKind == SongSourceKind::local)
        return song;
    const QString address = song.playbackUri();
    if (address.trimmed().isEmpty())
        return song;
    // Derived from kind and address alone, so the id stays the same when a station or episode is
    // renamed.
    song.id = Song::remoteIdFor(songSourceKindName(song.sourceKind) + QLatin1Char(':') + address);
    return song;
}

QString CloudLibrarySync::encodePlaylistsJson(const QList<Playlist>& playlists) {
    OrderedJson arr = OrderedJson::array();
    for (const Playlist& p : playlists)
        arr.push_back(p.toJson());
    return json_util::dumpQ(arr);
}

QList<Playlist> CloudLibrarySync::decodePlaylistsJson(const QString& text) {
    if (text.isEmpty())
        return {};
    try {
        const OrderedJson decoded = json_util::parse(text);
        if (!decoded.is_array())
            return {};
        QList<Playlist> out;
        out.reserve(qsizetype(decoded.size()));
        // Unlike in the favorites, elements that are not objects are not skipped here; each one
        // goes to fromJson, and an exception from it discards the playlists already read.
        for (const auto& element : decoded)
            out.append(Playlist::fromJson(element));
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

/// Appends the normalised form of @p text (trimmed, then lower-cased) to @p out. Keys are built for
/// every local song on every read of the favorites, so plain ASCII, the usual case, is lower-cased in
/// place without the temporary strings of QString::toLower.
void appendNormalized(QString& out, QStringView text) {
    const QStringView t = text.trimmed();
    for (const QChar c : t) {
        if (c.unicode() >= 0x80) {
            // A single non-ASCII character sends the whole text through Unicode lower-casing.
            // Nothing has been appended at this point, so the text cannot end up in the key twice.
            out += t.toString().toLower();
            return;
        }
    }
    const qsizetype start = out.size();
    out.resize(start + t.size());
    // Taken after the resize, which may move the buffer, and offset by the old length so that what
    // the key already holds is kept.
    QChar* dst = out.data() + start;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        *dst++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
}

/// The loose key of @p title and @p artist with room left for a duration.
QString looseKey(const QString& title, const QString& artist) {
    QString key;
    // The 24 covers two separators and the 19 digits of the largest int64_t, 21 characters in all.
    key.reserve(title.size() + artist.size() + 24);
    appendNormalized(key, title);
    key += QLatin1Char('|');
    appendNormalized(key, artist);
    return key;
}

// Callers check that the duration is at least 1 first; a key without a known duration has no third
// part at all.
void appendDuration(QString& key, int64_t duration) {
    key += QLatin1Char('|');
    key += QString::number(duration);
}

} // namespace

QString CloudLibrarySync::normalize(const QString& text) {
    QString out;
    appendNormalized(out, text);
    return out;
}

QString CloudLibrarySync::matchKey(const QString& title, const QString& artist,
                                   std::optional<int64_t> duration) {
    QString key = looseKey(title, artist);
    // For " Blue Sky " by "Ana", a duration of 215 gives "blue sky|ana|215", while 0 or none gives
    // "blue sky|ana".
    if (duration && *duration >= 1)
        appendDuration(key, *duration);
    return key;
}

QString CloudLibrarySync::songKey(const Song& song) {
    return matchKey(song.title, song.artist, song.duration);
}

QString CloudLibrarySync::songKeyLoose(const Song& song) {
    return matchKey(song.title, song.artist);
}

// Positions are stored instead of pointers, so an index stays usable after it has been copied or
// moved.
CloudLibrarySync::LocalIndex CloudLibrarySync::buildIndex(const QList<Song>& localSongs) {
    LocalIndex index;
    index.songs = localSongs;
    index.strict.reserve(localSongs.size());
    index.loose.reserve(localSongs.size());
    // One hash look-up per key: a new slot reads 0, so positions are kept one up and 0 means "free";
    // a taken slot is left alone, so the first song per key wins.
    const auto putFirst = [](QHash<QString, qsizetype>& map, const QString& key, qsizetype i) {
        qsizetype& slot = map[key];
        if (slot == 0)
            slot = i + 1;
    };
    for (qsizetype i = 0; i < localSongs.size(); ++i) {
        const Song& s = localSongs[i];
        // The two parts are normalised once for both keys.
        const QString loose = looseKey(s.title, s.artist);
        if (s.duration >= 1) {
            QString strict = loose;
            appendDuration(strict, s.duration);
            putFirst(index.strict, strict, i);
        } else {
            // Filed under the loose key in the strict map too, so a stored song that also lacks a
            // duration finds this one before a namesake with a known duration.
            putFirst(index.strict, loose, i);
        }
        putFirst(index.loose, loose, i);
    }
    return index;
}

// The result points into the index's own list, so it is valid only while that index lives
// unchanged.
const Song* CloudLibrarySync::_lookup(const Song& song, const LocalIndex& index) {
    QString loose = songKeyLoose(song);
    // Must spell the key exactly as appendDuration does, or no strict match would be found.
    const QString strict =
        song.duration >= 1 ? loose + QLatin1Char('|') + QString::number(song.duration) : loose;
    // With local namesakes of 180 and then 215, a stored 215 finds the second here; a stored 200
    // falls through to the loose key and gets the first. The minus one undoes the offset added in
    // buildIndex.
    if (auto it = index.strict.constFind(strict); it != index.strict.constEnd())
        return &index.songs[*it - 1];
    if (auto it = index.loose.constFind(loose); it != index.loose.constEnd())
        return &index.songs[*it - 1];
    return nullptr;
}

// Hands out a copy, which the caller can keep after the index is gone.
std::optional<Song> CloudLibrarySync::findMatch(const Song& song, const LocalIndex& index) {
    if (const Song* match = _lookup(song, index))
        return *match;
    return std::nullopt;
}

QList<Song> CloudLibrarySync::rematchFavorites(const QList<Song>& storedFavorites,
                                               const QList<Song>& localSongs) {
    const LocalIndex index = buildIndex(localSongs);
    QSet<QString> taken;
    taken.reserve(storedFavorites.size());
    QList<Song> result;
    result.reserve(storedFavorites.size());
    for (const Song& favorite : storedFavorites) {
        const Song* chosen = nullptr;
        QString identity;
        if (favorite.sourceKind == SongSourceKind::local) {
            chosen = _lookup(favorite, index);
            if (!chosen)
                continue; // stays stored; this device simply does not have the file
            // Uses the id of the matched song, not the stored one: two stored entries that differ
            // only in duration can land on the same file, which is then listed once.
            identity = QStringLiteral("local:") + QString::number(chosen->id);
        } else {
            // A station or episode is identified by its address on every device.
            chosen = &favorite;
            // With the title included, two entries that share an address but are named differently
            // both stay.
            identity = songSourceKindName(favorite.sourceKind) + QLatin1Char('|') + favorite.playbackUri() +
                       QLatin1Char('|') + favorite.title;
        }
        if (taken.contains(identity))
            continue;
        taken.insert(std::move(identity));
        // Copied while the index and the stored list, one of which chosen points into, are both
        // still alive.
        result.append(*chosen);
    }
    return result;
}

QList<Playlist> CloudLibrarySync::rematchPlaylists(const QList<Playlist>& storedPlaylists,
                                                   const QList<Song>& localSongs) {
    const LocalIndex index = buildIndex(localSongs);
    QList<Playlist> out;
    out.reserve(storedPlaylists.size());
    for (const Playlist& p : storedPlaylists) {
        QList<Song> songs;
        songs.reserve(p.songs.size());
        for (const Song& s : p.songs) {
            if (const Song* match = _lookup(s, index))
                songs.append(*match);
        }
        // A playlist without a single match is still added, empty, so it does not vanish on a
        // device that lacks its songs.
        out.append(Playlist(p.id, p.name, std::move(songs)));
    }
    return out;
}
