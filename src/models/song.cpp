// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/song.h"

#include "models/text_hash.h"

#include <utility>

using json_util::toQString;
using json_util::toStd;

namespace {

// Compared exactly, case included. The display methods replace it, while the fields and the stored
// record keep it.
const QString kUnknownTag = QStringLiteral("<unknown>");

// An absent text is written as null, not left out, so each record has the same keys; the readers
// below treat null and a missing key alike.
OrderedJson optText(const std::optional<QString>& v) {
    return v ? OrderedJson(toStd(*v)) : OrderedJson(nullptr);
}

std::optional<QString> readOptText(const OrderedJson& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw FormatException(std::string("\"") + key + "\" is not a text");
    return toQString(it->get<std::string>());
}

std::optional<int64_t> readOptInt(const OrderedJson& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    // Must come before the signed case: is_number_integer() is also true for unsigned values, and
    // one above INT64_MAX, such as 9223372036854775808, would turn negative when read as int64_t.
    if (it->is_number_unsigned()) {
        if (it->get<uint64_t>() > uint64_t(INT64_MAX))
            throw FormatException(std::string("\"") + key + "\" is out of range");
        return int64_t(it->get<uint64_t>());
    }
    // Any floating-point number is refused, even 3.0.
    if (!it->is_number_integer())
        throw FormatException(std::string("\"") + key + "\" is not an integer");
    return it->get<int64_t>();
}

// Never throws for the wrong type: a number 5 is read as the text "5".
std::optional<QString> readOptAnyText(const OrderedJson& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    return json_util::anyToText(*it);
}

} // namespace

QString songSourceKindName(SongSourceKind kind) {
    switch (kind) {
    case SongSourceKind::radio:
        return QStringLiteral("radio");
    case SongSourceKind::podcast:
        return QStringLiteral("podcast");
    // Leaves the switch for the shared return, which also covers a value outside the enum.
    case SongSourceKind::local:
        break;
    }
    return QStringLiteral("local");
}

SongSourceKind songSourceKindFromName(const QString& name) {
    if (name == QLatin1String("radio"))
        return SongSourceKind::radio;
    if (name == QLatin1String("podcast"))
        return SongSourceKind::podcast;
    return SongSourceKind::local;
}

QString Song::displayArtist() const {
    if (!artist.isEmpty() && artist != kUnknownTag)
        return artist;
    return QStringLiteral("Unknown Artist");
}

QString Song::displayAlbum() const {
    if (album && !album->isEmpty() && *album != kUnknownTag)
        return *album;
    return QStringLiteral("Unknown Album");
}

// Tries the sources in order: a uri that is not blank, then data that is already an address or
// holds a backslash, then an address built from the id, and last data as it stands, possibly
// empty.
QString Song::playbackUri() const {
    if (uri) {
        const QString u = uri->trimmed();
        if (!u.isEmpty())
            return u;
    }
    const QString d = data.trimmed();
    if (d.startsWith(QLatin1String("content://")) || d.startsWith(QLatin1String("file://")) ||
        d.startsWith(QLatin1String("http://")) || d.startsWith(QLatin1String("https://")) ||
        d.contains(QLatin1Char('\\')))
        return d;
    if (!d.startsWith(QLatin1Char('/')) && id > 0 && sourceKind == SongSourceKind::local)
        return QStringLiteral("content://media/external/audio/media/") + QString::number(id);
    return d;
}

bool Song::hasPlayableSource() const {
    // False only when no address can be found or built; a local song with a positive id passes
    // even with empty data.
    return !playbackUri().trimmed().isEmpty();
}

int64_t Song::remoteIdFor(const QString& key) {
    // Dropping the top bit leaves 0 to 2147483647, so a hash of 0x80000005 gives -5. Zero becomes
    // -1 because 0 is the id of a song that has none. Different keys can still share an id. Stored
    // ids depend on this formula, so changing it orphans them.
    const uint32_t low31 = textHash32(key) & 0x7fffffffu;
    if (low31 == 0)
        return -1;
    // Widened before negating, since negating the unsigned value would wrap to a large positive
    // number.
    return -int64_t(low31);
}

// The order of these assignments is the key order of the stored text.
OrderedJson Song::toJson() const {
    OrderedJson j = OrderedJson::object();
    j["id"] = id;
    j["title"] = toStd(title);
    j["artist"] = toStd(artist);
    j["album"] = optText(album);
    j["duration"] = duration;
    j["data"] = toStd(data);
    j["folder"] = optText(folder);
    j["albumId"] = albumId ? OrderedJson(*albumId) : OrderedJson(nullptr);
    j["uri"] = optText(uri);
    j["artworkUrl"] = optText(artworkUrl);
    j["sourceKind"] = toStd(songSourceKindName(sourceKind));
    return j;
}

Song Song::fromMap(const OrderedJson& map) {
    if (!map.is_object())
        throw FormatException("a song record is not an object");

    SongSourceKind kind = SongSourceKind::local;
    // A kind that is no string does not throw; its text matches no name and the song counts as
    // local.
    if (auto it = map.find("sourceKind"); it != map.end() && !it->is_null())
        kind = songSourceKindFromName(json_util::anyToText(*it));

    Song s;
    s.sourceKind = kind;
    // The defaults here stand for a missing or null key only; a value of the wrong type throws.
    s.id = readOptInt(map, "id").value_or(0);
    s.title = readOptText(map, "title").value_or(QStringLiteral("Unknown Title"));
    s.artist = readOptText(map, "artist").value_or(QStringLiteral("Unknown Artist"));
    s.album = readOptText(map, "album");
    s.duration = readOptInt(map, "duration").value_or(0);
    // Every alternative key is type-checked, even when an earlier one wins.
    const auto data = readOptText(map, "data");
    const auto filePath = readOptText(map, "filePath");
    const auto path = readOptText(map, "path");
    // Presence decides, not content: an empty "data" still wins over a filled "filePath".
    s.data = data ? *data : filePath ? *filePath : path.value_or(QString());
    s.folder = readOptText(map, "folder");
    s.albumId = readOptInt(map, "albumId");
    s.uri = readOptAnyText(map, "uri");
    s.artworkUrl = readOptAnyText(map, "artworkUrl");
    return s;
}
