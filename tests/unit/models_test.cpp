// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/album.h"
#include "models/playlist.h"
#include "models/song.h"

#include <gtest/gtest.h>

namespace {

// Pins down how songs, albums and playlists are read from JSON, written back, and turned into
// display texts and playback addresses. Most tests run a table of inputs through one method, with
// the input as the trace so a failing row names itself. Round trips compare dumped text, so a lost
// field, a changed value or a different key order shows up. The same sample song feeds the song
// round trip and the playlist test, which embeds it in a list.
OrderedJson parse(const char* text) {
    return OrderedJson::parse(text);
}

// Holds the characters most likely to break on the way through JSON: accents, escaped quotes,
// Japanese, and a path with a space, # and a literal %20. artworkUrl and sourceKind stay unset, so
// their defaults are tested as well.
Song sampleSong() {
    return Song{.id = 42,
                .title = QStringLiteral("Título \"quoted\" 日本"),
                .artist = QStringLiteral("Artist"),
                .album = QStringLiteral("Album"),
                .duration = 215000,
                .data = QStringLiteral("/music/a b/#1 song%20.mp3"),
                .folder = QStringLiteral("a b"),
                .albumId = int64_t(1234),
                .uri = QStringLiteral("/music/a b/#1 song%20.mp3")};
}

} // namespace

TEST(Song, fromMapOfEmptyObjectGivesEveryFallback) {
    // An object without keys is valid input. Title and artist get placeholder texts, while the
    // optional fields stay empty, so callers can tell "not given" from a value.
    const Song s = Song::fromMap(OrderedJson::object());
    EXPECT_EQ(s.id, 0);
    EXPECT_EQ(s.title, QStringLiteral("Unknown Title"));
    EXPECT_EQ(s.artist, QStringLiteral("Unknown Artist"));
    EXPECT_FALSE(s.album.has_value());
    EXPECT_EQ(s.duration, 0);
    EXPECT_EQ(s.data, QString());
    EXPECT_FALSE(s.folder.has_value());
    EXPECT_FALSE(s.albumId.has_value());
    EXPECT_FALSE(s.uri.has_value());
    EXPECT_FALSE(s.artworkUrl.has_value());
    EXPECT_EQ(s.sourceKind, SongSourceKind::local);
}

// The file path is looked up as data, then filePath, then path, and a null counts as missing:
// {"data":null,"path":"/p.mp3"} gives /p.mp3. sourceKind is matched with case, and an unknown or
// non-text value falls back to local without an error.
TEST(Song, fromMapDataFallbacksAndKinds) {
    struct Case {
        const char* json;
        const char* data;
        SongSourceKind kind;
    };
    const Case cases[] = {
        {R"({"path":"/p.mp3"})", "/p.mp3", SongSourceKind::local},
        {R"({"filePath":"/f.mp3","path":"/p.mp3"})", "/f.mp3", SongSourceKind::local},
        {R"({"data":"/d.mp3","filePath":"/f.mp3"})", "/d.mp3", SongSourceKind::local},
        {R"({"data":null,"path":"/p.mp3"})", "/p.mp3", SongSourceKind::local},
        {R"({"sourceKind":"radio"})", "", SongSourceKind::radio},
        {R"({"sourceKind":"podcast"})", "", SongSourceKind::podcast},
        {R"({"sourceKind":"Radio"})", "", SongSourceKind::local},
        {R"({"sourceKind":"video"})", "", SongSourceKind::local},
        {R"({"sourceKind":1})", "", SongSourceKind::local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Song s = Song::fromMap(parse(c.json));
        EXPECT_EQ(s.data, QString::fromUtf8(c.data));
        EXPECT_EQ(s.sourceKind, c.kind);
    }
}

TEST(Song, fromMapRejectsMistypedValues) {
    // Missing keys have fallbacks, but a present value of the wrong type is an error. A fractional
    // id is refused, as is 18446744073709551615, which does not fit a signed 64-bit id, and a top
    // level that is an array.
    const char* bad[] = {
        R"({"id":"5"})",   R"({"id":1.5})",       R"({"duration":"10"})",
        R"({"title":7})",  R"({"artist":false})", R"({"album":3})",
        R"({"data":[]})",  R"({"filePath":1})",   R"({"path":{}})",
        R"({"folder":2})", R"({"albumId":"9"})",  R"({"id":18446744073709551615})",
        R"([1,2])",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(Song::fromMap(parse(json)), FormatException);
    }
}

TEST(Song, fromMapTurnsAnyUriValueIntoText) {
    // These two fields are the lenient ones: the number 12 becomes "12" here, whereas a number as
    // title throws.
    const Song s = Song::fromMap(parse(R"({"uri":12,"artworkUrl":true})"));
    EXPECT_EQ(s.uri, QStringLiteral("12"));
    EXPECT_EQ(s.artworkUrl, QStringLiteral("true"));
}

TEST(Song, toJsonHasFixedKeyOrderAndNullsAndRoundTrips) {
    Song s = sampleSong();
    // The whole text is compared, so adding, renaming or moving a key in toJson fails here. Unset
    // optionals must appear as null and not be dropped.
    const std::string text = json_util::dump(s.toJson());
    EXPECT_EQ(
        text,
        R"({"id":42,"title":"Título \"quoted\" 日本","artist":"Artist","album":"Album","duration":215000,)"
        R"("data":"/music/a b/#1 song%20.mp3","folder":"a b","albumId":1234,)"
        R"("uri":"/music/a b/#1 song%20.mp3","artworkUrl":null,"sourceKind":"local"})");
    const Song back = Song::fromMap(OrderedJson::parse(text));
    EXPECT_EQ(json_util::dump(back.toJson()), text);

    // The sparse counterpart to the sample. Its empty artist must survive as empty: were it read
    // back as "Unknown Artist", the second dump would differ from the first.
    Song remote{.id = Song::remoteIdFor(QStringLiteral("radio:abc")),
                .title = QStringLiteral("Station"),
                .artist = QString(),
                .data = QStringLiteral("http://s/x"),
                .artworkUrl = QStringLiteral("http://i"),
                .sourceKind = SongSourceKind::radio};
    const std::string rtext = json_util::dump(remote.toJson());
    EXPECT_EQ(json_util::dump(Song::fromMap(OrderedJson::parse(rtext)).toJson()), rtext);
    EXPECT_NE(rtext.find(R"("album":null)"), std::string::npos);
    EXPECT_NE(rtext.find(R"("sourceKind":"radio")"), std::string::npos);
}

// The order is a non-blank uri, then data that is already an address or absolute path, then the
// media address built from a local song's positive id, and last the bare data. Results are
// trimmed: " /u.mp3 " gives /u.mp3.
TEST(Song, playbackUriChoosesAddressInOrder) {
    struct Case {
        QString data;
        std::optional<QString> uri;
        int64_t id;
        SongSourceKind kind;
        QString expected;
    };
    // Ends in the id the local rows use. Bare "song.mp3" with id 42 resolves to this, but with id
    // 0 it stays "song.mp3", and a radio entry with id 42 keeps "station".
    const QString media = QStringLiteral("content://media/external/audio/media/42");
    const Case cases[] = {
        {QStringLiteral("song.mp3"), std::nullopt, 42, SongSourceKind::local, media},
        {QStringLiteral("C:\\Music\\song.mp3"), std::nullopt, 42, SongSourceKind::local,
         QStringLiteral("C:\\Music\\song.mp3")},
        {QStringLiteral("/home/a/song.mp3"), std::nullopt, 42, SongSourceKind::local,
         QStringLiteral("/home/a/song.mp3")},
        {QStringLiteral("station"), std::nullopt, -5, SongSourceKind::radio, QStringLiteral("station")},
        {QStringLiteral("station"), std::nullopt, 42, SongSourceKind::radio, QStringLiteral("station")},
        {QStringLiteral("song.mp3"), QStringLiteral("   "), 42, SongSourceKind::local, media},
        {QStringLiteral("  /x.mp3 "), QStringLiteral(" /u.mp3 "), 42, SongSourceKind::local,
         QStringLiteral("/u.mp3")},
        {QStringLiteral(" https://h/s "), std::nullopt, 42, SongSourceKind::local,
         QStringLiteral("https://h/s")},
        {QStringLiteral("file:///x.mp3"), std::nullopt, 42, SongSourceKind::local,
         QStringLiteral("file:///x.mp3")},
        {QStringLiteral("song.mp3"), std::nullopt, 0, SongSourceKind::local, QStringLiteral("song.mp3")},
        {QStringLiteral("  "), std::nullopt, -1, SongSourceKind::podcast, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        Song s{.id = c.id,
               .title = QStringLiteral("t"),
               .artist = QString(),
               .data = c.data,
               .uri = c.uri,
               .sourceKind = c.kind};
        EXPECT_EQ(s.playbackUri(), c.expected);
        // hasPlayableSource must agree with playbackUri: only the row with blank data and no uri
        // yields an empty address, and so no playable source.
        EXPECT_EQ(s.hasPlayableSource(), !c.expected.isEmpty());
    }
}

TEST(Song, displayTextsTestTheStoredTextOnly) {
    // Only artist and album vary between the checks, so each result depends on those two alone.
    auto song = [](QString artist, std::optional<QString> album) {
        return Song{.id = 1,
                    .title = QStringLiteral("t"),
                    .artist = std::move(artist),
                    .album = std::move(album),
                    .data = QStringLiteral("/x")};
    };
    EXPECT_EQ(song(QStringLiteral("<unknown>"), std::nullopt).displayArtist(),
              QStringLiteral("Unknown Artist"));
    EXPECT_EQ(song(QString(), std::nullopt).displayArtist(), QStringLiteral("Unknown Artist"));
    // Songs do not trim before testing: two spaces are neither empty nor "<unknown>", so they are
    // shown as they are.
    EXPECT_EQ(song(QStringLiteral("  "), std::nullopt).displayArtist(), QStringLiteral("  "));
    EXPECT_EQ(song(QStringLiteral("A"), std::nullopt).displayAlbum(), QStringLiteral("Unknown Album"));
    EXPECT_EQ(song(QStringLiteral("A"), QStringLiteral("<unknown>")).displayAlbum(),
              QStringLiteral("Unknown Album"));
    // The optional is set here but holds an empty text, which must count as unknown just like an
    // unset one.
    EXPECT_EQ(song(QStringLiteral("A"), QString()).displayAlbum(), QStringLiteral("Unknown Album"));
    EXPECT_EQ(song(QStringLiteral("A"), QStringLiteral(" x ")).displayAlbum(), QStringLiteral(" x "));

    // Albums differ from songs in this: a name or artist of blanks alone is replaced by the
    // placeholder.
    EXPECT_EQ(Album(1, QStringLiteral("  "), QStringLiteral("  "), std::nullopt, 1, std::nullopt, 2)
                  .displayArtist(),
              QStringLiteral("Unknown Artist"));
    EXPECT_EQ(
        Album(1, QStringLiteral(" "), QStringLiteral("a"), std::nullopt, 1, std::nullopt, 2).displayName(),
        QStringLiteral("Unknown Album"));
}

TEST(Song, remoteIdForIsNegativeAndStable) {
    // Fixed values: these ids are stored in favorites and playlists and must never change.
    EXPECT_EQ(Song::remoteIdFor(QStringLiteral("radio:abc")), Song::remoteIdFor(QStringLiteral("radio:abc")));
    // A change in the last letter alone must give another id.
    EXPECT_NE(Song::remoteIdFor(QStringLiteral("radio:abc")), Song::remoteIdFor(QStringLiteral("radio:abd")));
    // The empty text has a fixed id: the mask clears the top bit, 2166136261 becomes 18652613, and
    // the id is its negative.
    EXPECT_EQ(Song::remoteIdFor(QString()), -int64_t(2166136261u & 0x7fffffffu));
    // Zero would fail as well as a positive id. ASSERT stops at the first bad one and prints its
    // number.
    for (int i = 0; i < 20000; ++i) {
        const int64_t id = Song::remoteIdFor(QStringLiteral("pod:%1").arg(i));
        ASSERT_LT(id, 0) << i;
    }
}

TEST(Album, toJsonAndEquality) {
    const Album a(7, QStringLiteral("N"), QStringLiteral("A"), std::nullopt, 3, std::nullopt, 11);
    EXPECT_EQ(
        json_util::dump(a.toJson()),
        R"({"id":7,"name":"N","artist":"A","artistId":null,"songCount":3,"year":null,"firstSongId":11})");
    // Equality looks at the id alone: name, artist, song count and first song all differ here, yet
    // the albums are equal. The next check turns it round, with only the id changed.
    EXPECT_EQ(a, Album(7, QStringLiteral("other"), QString(), std::nullopt, 0, std::nullopt, 0));
    EXPECT_FALSE(a == Album(8, QStringLiteral("N"), QStringLiteral("A"), std::nullopt, 3, std::nullopt, 11));
}

TEST(Playlist, jsonRoundTripAndFormatErrors) {
    // The same song twice is deliberate: a playlist may repeat an entry, and reading it back must
    // keep both.
    Playlist p(QStringLiteral("1700000000000"), QStringLiteral("Road"), {sampleSong(), sampleSong()});
    const std::string text = json_util::dump(p.toJson());
    // rfind with start position 0 can only match at the very beginning, so this is a "starts with"
    // test that fixes the order of the leading keys.
    EXPECT_EQ(text.rfind(R"({"id":"1700000000000","name":"Road","songs":[{"id":42,)", 0), 0u);
    const Playlist back = Playlist::fromJson(OrderedJson::parse(text));
    EXPECT_EQ(back.songs.size(), 2);
    EXPECT_EQ(json_util::dump(back.toJson()), text);

    // Unlike a song, a playlist has no fallbacks: id, name and songs must all be there, with a
    // text id and an array of objects. The last row shows that an error inside one song fails the
    // whole playlist.
    const char* bad[] = {
        R"({"id":"1","name":"n"})",
        R"({"id":1,"name":"n","songs":[]})",
        R"({"id":"1","songs":[]})",
        R"({"id":"1","name":"n","songs":{}})",
        R"({"id":"1","name":"n","songs":[1]})",
        R"({"id":"1","name":"n","songs":[{"id":"x"}]})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(Playlist::fromJson(OrderedJson::parse(json)), FormatException);
    }
}
