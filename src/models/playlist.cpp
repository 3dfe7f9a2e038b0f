// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/playlist.h"

#include <utility>

// Holds a playlist and converts it to and from its JSON record, leaving each song to Song::toJson
// and Song::fromMap. Reading is strict about the playlist's own keys, while a song may lack keys
// and get defaults. The first fault throws, so a caller never receives a partly read playlist.
Playlist::Playlist(QString id_, QString name_, QList<Song> songs_)
    : id(std::move(id_)), name(std::move(name_)), songs(std::move(songs_)) {}

OrderedJson Playlist::toJson() const {
    OrderedJson j = OrderedJson::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    OrderedJson arr = OrderedJson::array();
    for (const Song& s : songs)
        arr.push_back(s.toJson());
    j["songs"] = std::move(arr);
    return j;
}

Playlist Playlist::fromJson(const OrderedJson& map) {
    if (!map.is_object())
        throw FormatException("a playlist record is not an object");
    // Nothing is converted here: an id stored as the number 1700 is rejected, "1700" is accepted
    // and so is an empty text.
    auto text = [&](const char* key) {
        auto it = map.find(key);
        if (it == map.end() || !it->is_string())
            throw FormatException(std::string("playlist \"") + key + "\" is missing or not a text");
        return json_util::toQString(it->get<std::string>());
    };
    Playlist p;
    p.id = text("id");
    p.name = text("name");
    // An empty list is valid and gives an empty playlist; a missing or null one throws.
    auto songs = map.find("songs");
    if (songs == map.end() || !songs->is_array())
        throw FormatException("playlist \"songs\" is missing or not a list");
    p.songs.reserve(qsizetype(songs->size()));
    for (const auto& element : *songs) {
        if (!element.is_object())
            throw FormatException("a playlist song is not an object");
        p.songs.push_back(Song::fromMap(element));
    }
    return p;
}
