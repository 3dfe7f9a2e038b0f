// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/cloud_library_sync.h"

#include <gtest/gtest.h>

using CLS = CloudLibrarySync;

namespace {

// Pins down how CloudLibrarySync stores favorites and playlists as JSON and ties them back to the
// songs on this device. Encoded text is decoded again and compared through toJson, and damaged
// text must give an empty list, apart from entries the favorites decoder skips. Matching goes by
// normalized keys: buildIndex prepares the library, then findMatch tries title, artist and
// duration before title and artist alone. The two rematch calls turn stored entries into library
// songs by the same keys, but differ in what they do with stations and repeats.
Song local(int64_t id, const QString& title, const QString& artist, int64_t duration = 0,
           const QString& path = QString()) {
    // Without a path the id supplies one, so id 7 becomes "/music/7.mp3" and songs with different
    // ids get different paths.
    return Song{.id = id,
                .title = title,
                .artist = artist,
                .duration = duration,
                .data = path.isEmpty() ? QStringLiteral("/music/%1.mp3").arg(id) : path};
}

Song radio(int64_t id, const QString& title, const QString& address,
           const QString& artist = QStringLiteral("Radio")) {
    return Song{.id = id,
                .title = title,
                .artist = artist,
                .data = address,
                .uri = address,
                .sourceKind = SongSourceKind::radio};
}

// Keeps order and repeats, so one comparison checks sequence, drops and duplicates together.
QList<int64_t> ids(const QList<Song>& songs) {
    QList<int64_t> out;
    for (const Song& s : songs)
        out.append(s.id);
    return out;
}

} // namespace

TEST(CloudLibrarySyncTest, favoriteRecordHasItsOwnKeyOrderAndReadsBack) {
    const Song s{.id = 7,
                 .title = QStringLiteral("Song"),
                 .artist = QStringLiteral("Art"),
                 .album = QStringLiteral("Alb"),
                 .duration = 1234,
                 .data = QStringLiteral("/m/a.mp3"),
                 .folder = QStringLiteral("m"),
                 .albumId = 99,
                 .artworkUrl = QStringLiteral("https://img/x.png")};
    // The text is compared as a whole, so key order counts, and an unset uri has to be written as
    // null instead of being left out.
    EXPECT_EQ(CLS::encodeFavoritesMeta({s}),
              QStringLiteral(R"([{"id":7,"title":"Song","artist":"Art","album":"Alb","duration":1234,)"
                             R"("data":"/m/a.mp3","uri":null,"artworkUrl":"https://img/x.png",)"
                             R"("sourceKind":"local","folder":"m","albumId":99}])"));
    const QList<Song> back = CLS::decodeFavoritesMeta(CLS::encodeFavoritesMeta({s}));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].toJson(), s.toJson());
    EXPECT_EQ(CLS::encodeFavoritesMeta({}), QStringLiteral("[]"));
}

TEST(CloudLibrarySyncTest, decodingFavoritesFailsAsAWhole) {
    struct Case {
        std::optional<QString> text;
        qsizetype count;
    };
    // Two kinds of damage are told apart: an entry that is not an object is skipped, while an
    // object with a field of the wrong type empties the whole result. In the last row null, "s"
    // and [] fall away and the objects 3 and 4 give a count of 2, though neither has a title.
    const Case cases[] = {
        {std::nullopt, 0},
        {QString(), 0},
        {QStringLiteral("not json"), 0},
        {QStringLiteral(R"({"id":1})"), 0},                                 // not an array
        {QStringLiteral(R"([5, {"id":3,"title":"t"}])"), 1},                // the number is skipped
        {QStringLiteral(R"([{"id":3,"title":"t"}, {"id":"x"}])"), 0},       // one bad id spoils all
        {QStringLiteral(R"([{"id":3,"title":"t"}, {"duration":1.5}])"), 0}, // fraction is no integer
        {QStringLiteral(R"([{"id":3}, null, "s", [], {"id":4}])"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(CLS::decodeFavoritesMeta(c.text).size(), c.count);
    }
}

TEST(CloudLibrarySyncTest, recordWithoutIdGetsARemoteIdOnlyWhenRemoteWithAnAddress) {
    const auto read = [](const char* text) { return CLS::favoriteMetaToSong(OrderedJson::parse(text)); };
    const Song station = read(R"({"id":0,"title":"FM","data":"","uri":" http://s/1 ","sourceKind":"radio"})");
    EXPECT_LT(station.id, 0);
    EXPECT_EQ(station.id, Song::remoteIdFor(QStringLiteral("radio:http://s/1")));

    const Song episode = read(R"({"title":"Ep","data":"https://p/e.mp3","sourceKind":"podcast"})");
    EXPECT_EQ(episode.id, Song::remoteIdFor(QStringLiteral("podcast:https://p/e.mp3")));

    // The id stays 0 for a local song and for an address of blanks, and an id other than 0 is left
    // alone, even a negative one.
    EXPECT_EQ(read(R"({"id":0,"title":"a","data":"/m/a.mp3","sourceKind":"local"})").id, 0);
    EXPECT_EQ(read(R"({"id":0,"title":"FM","data":"  ","sourceKind":"radio"})").id, 0);
    EXPECT_EQ(read(R"({"id":-55,"title":"FM","data":"http://x","sourceKind":"radio"})").id, -55);
    // Through the list decoder too.
    EXPECT_LT(CLS::decodeFavoritesMeta(QStringLiteral(R"([{"id":0,"data":"http://x","sourceKind":"radio"}])"))
                  .value(0)
                  .id,
              0);
}

TEST(CloudLibrarySyncTest, keys) {
    EXPECT_EQ(CLS::normalize(QStringLiteral("  Hello World\t")), QStringLiteral("hello world"));
    // U+00A0 is a no-break space, which has to be trimmed like an ordinary one.
    EXPECT_EQ(CLS::normalize(QStringLiteral("\u00A0Tune ")), QStringLiteral("tune"));
    EXPECT_EQ(CLS::normalize(QStringLiteral(" ÉCOLE Ünï ")), QStringLiteral("école ünï"));
    // The expected text comes from QString::toLower, so the rule here is to agree with Qt on these
    // letters.
    EXPECT_EQ(CLS::normalize(QStringLiteral("ΣΟΦΊΑ")), QStringLiteral("ΣΟΦΊΑ").toLower());
    // '@' and '[' sit right beside 'A' and 'Z' in ASCII, '`' and '{' beside 'a' and 'z', so a
    // letter range that is off by one would show up here.
    EXPECT_EQ(CLS::normalize(QStringLiteral("[AZ@`az{]")), QStringLiteral("[az@`az{]"));
    // The duration joins the key only when it is above zero: 1000 gives "a|b|1000", while 0 and -5
    // give "a|b".
    EXPECT_EQ(CLS::matchKey(QStringLiteral(" A "), QStringLiteral("B"), 1000), QStringLiteral("a|b|1000"));
    EXPECT_EQ(CLS::matchKey(QStringLiteral("A"), QStringLiteral("B"), 0), QStringLiteral("a|b"));
    EXPECT_EQ(CLS::matchKey(QStringLiteral("A"), QStringLiteral("B"), -5), QStringLiteral("a|b"));
    EXPECT_EQ(CLS::matchKey(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("a|b"));
    const Song noDuration = local(1, QStringLiteral("T"), QStringLiteral("A"));
    EXPECT_EQ(CLS::songKey(noDuration), CLS::songKeyLoose(noDuration));
    EXPECT_EQ(CLS::songKey(local(1, QStringLiteral("T"), QStringLiteral("A"), 5)), QStringLiteral("t|a|5"));
}

TEST(CloudLibrarySyncTest, findMatchPrefersStrictThenLooseThenNothing) {
    const QList<Song> library = {
        local(10, QStringLiteral("Other"), QStringLiteral("X"), 100),
        local(11, QStringLiteral("Tune"), QStringLiteral("Band"), 200000),
        local(12, QStringLiteral("Tune"), QStringLiteral("Band"), 180000),
        local(13, QStringLiteral("Tune"), QStringLiteral("Band"), 180000), // same keys: the first wins
    };
    const auto index = CLS::buildIndex(library);
    const Song spaced = local(99, QStringLiteral("  TUNE "), QStringLiteral("BAND"), 180000);
    // Normalizing gives the strict key "tune|band|180000", shared by 12 and 13; 11 comes earlier
    // but has another duration.
    EXPECT_EQ(CLS::findMatch(spaced, index)->id, 12);
    // Another duration: the loose key finds the first song with that title and artist.
    EXPECT_EQ(CLS::findMatch(local(99, QStringLiteral("tune"), QStringLiteral("band"), 1), index)->id, 11);
    // With no duration the strict key is the same as the loose one, "tune|band", and 11 is the
    // first song that has it.
    EXPECT_EQ(CLS::findMatch(local(99, QStringLiteral("tune"), QStringLiteral("band")), index)->id, 11);
    EXPECT_FALSE(CLS::findMatch(local(99, QStringLiteral("tune"), QStringLiteral("other band")), index));
    // The kind is not looked at.
    const auto station = CLS::findMatch(
        radio(-1, QStringLiteral("Other"), QStringLiteral("http://s"), QStringLiteral("X")), index);
    ASSERT_TRUE(station);
    EXPECT_EQ(station->id, 10);
}

TEST(CloudLibrarySyncTest, rematchFavoritesReplacesLocalsKeepsRemotesAndDropsDuplicates) {
    const QList<Song> library = {
        local(101, QStringLiteral("Moved"), QStringLiteral("Artist"), 0,
              QStringLiteral("/new/place/moved.mp3")),
        local(102, QStringLiteral("Kept"), QStringLiteral("Artist")),
    };
    const QList<Song> stored = {
        radio(-7, QStringLiteral("Jazz FM"), QStringLiteral("http://jazz")),
        // Favorited before the file moved: another id and path, same title and artist.
        local(555, QStringLiteral("Moved"), QStringLiteral("Artist"), 0, QStringLiteral("/old/moved.mp3")),
        local(556, QStringLiteral("Gone"), QStringLiteral("Artist")),          // not on this device
        radio(-8, QStringLiteral("Jazz FM"), QStringLiteral("http://jazz")),   // same kind, address, title
        radio(-9, QStringLiteral("Jazz FM 2"), QStringLiteral("http://jazz")), // another title: kept
        local(557, QStringLiteral("moved "), QStringLiteral("ARTIST")),        // the same local song again
        local(102, QStringLiteral("Kept"), QStringLiteral("Artist")),
    };
    const QList<Song> shown = CLS::rematchFavorites(stored, library);
    // Entry by entry: -7 stays, 555 becomes 101 by title and artist, 556 has no match and goes, -8
    // repeats -7 and goes, -9 stays, 557 leads to 101 again and goes, and 102 matches itself. What
    // is left keeps the stored order.
    EXPECT_EQ(ids(shown), (QList<int64_t>{-7, 101, -9, 102}));
    EXPECT_EQ(shown[1].data, QStringLiteral("/new/place/moved.mp3"));

    // Without local songs only the stations and episodes remain, in stored order.
    EXPECT_EQ(ids(CLS::rematchFavorites(stored, {})), (QList<int64_t>{-7, -9}));
}

TEST(CloudLibrarySyncTest, playlistsRoundTripAndFailAsAWhole) {
    // The first list holds the same song twice; a playlist may repeat a song, so the round trip
    // has to keep both.
    const QList<Playlist> lists = {
        Playlist(QStringLiteral("1700000000000"), QStringLiteral("Road"),
                 {local(1, QStringLiteral("a"), QStringLiteral("b")),
                  local(1, QStringLiteral("a"), QStringLiteral("b"))}),
        Playlist(QStringLiteral("1700000000001"), QStringLiteral("Empty"), {}),
    };
    const QString text = CLS::encodePlaylistsJson(lists);
    const QList<Playlist> back = CLS::decodePlaylistsJson(text);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].toJson(), lists[0].toJson());
    EXPECT_EQ(back[1].name, QStringLiteral("Empty"));

    // Stricter than the favorites decoder: the bare number 3 in a list empties the result here,
    // where decodeFavoritesMeta would skip it.
    const char* broken[] = {
        "",
        "nope",
        R"({"id":"1","name":"n","songs":[]})",
        R"([{"id":"1","name":"ok","songs":[]}, {"id":"2","songs":[]}])", // second lacks a name
        R"([{"id":"1","name":"ok","songs":[]}, 3])",
        R"([{"id":"1","name":"ok","songs":[{"id":"x"}]}])",
    };
    for (const char* t : broken) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(CLS::decodePlaylistsJson(QString::fromUtf8(t)).isEmpty());
    }
}

TEST(CloudLibrarySyncTest, rematchPlaylistsUsesLocalSongsOnly) {
    const QList<Song> library = {
        local(1, QStringLiteral("Night Drive"), QStringLiteral("Neon")),
        local(2, QStringLiteral("Sunrise"), QStringLiteral("Dawn"), 5000),
    };
    const QList<Playlist> stored = {
        Playlist(QStringLiteral("42"), QStringLiteral("Mix"),
                 {local(900, QStringLiteral("sunrise"), QStringLiteral("dawn"), 5000),
                  radio(-3, QStringLiteral("Night Drive"), QStringLiteral("http://nd"),
                        QStringLiteral("Neon")),                                     // local now
                  radio(-4, QStringLiteral("Station"), QStringLiteral("http://st")), // no local song: dropped
                  local(901, QStringLiteral("Sunrise"), QStringLiteral("Dawn"), 5000)})};
    const QList<Playlist> rebuilt = CLS::rematchPlaylists(stored, library);
    ASSERT_EQ(rebuilt.size(), 1);
    EXPECT_EQ(rebuilt[0].id, QStringLiteral("42"));
    EXPECT_EQ(rebuilt[0].name, QStringLiteral("Mix"));
    // 900 and 901 both lead to 2 and both stay, because repeats are kept here, unlike in
    // rematchFavorites. Station -3 becomes song 1 through the key "night drive|neon", and -4 goes
    // because a station without a local match has no place in the result.
    EXPECT_EQ(ids(rebuilt[0].songs), (QList<int64_t>{2, 1, 2}));
    EXPECT_EQ(rebuilt[0].songs[1].sourceKind, SongSourceKind::local);
}
