// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/album.h"

#include <utility>

Album::Album(int64_t id_, QString name_, QString artist_, std::optional<int64_t> artistId_,
             int64_t songCount_, std::optional<int64_t> year_, int64_t firstSongId_)
    : id(id_), name(std::move(name_)), artist(std::move(artist_)), artistId(artistId_), songCount(songCount_),
      year(year_), firstSongId(firstSongId_) {}

QString Album::displayName() const {
    // Trimming serves the test only: a name of spaces counts as missing, but " Live " is returned
    // with its spaces.
    return name.trimmed().isEmpty() ? QStringLiteral("Unknown Album") : name;
}

QString Album::displayArtist() const {
    return artist.trimmed().isEmpty() ? QStringLiteral("Unknown Artist") : artist;
}

OrderedJson Album::toJson() const {
    // A missing value is written as null, so the key is present in each record.
    auto opt = [](const std::optional<int64_t>& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); };
    OrderedJson j = OrderedJson::object();
    j["id"] = id;
    j["name"] = name.toStdString();
    j["artist"] = artist.toStdString();
    j["artistId"] = opt(artistId);
    j["songCount"] = songCount;
    j["year"] = opt(year);
    j["firstSongId"] = firstSongId;
    return j;
}
