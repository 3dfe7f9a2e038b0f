// SPDX-License-Identifier: GPL-3.0-or-later
// The library search: folded keys (case, accents), every word in any order, groups, and typing on.
#include "screens/library_search.h"
#include "widgets/song_values.h"

#include <gtest/gtest.h>

namespace {

Song song(int64_t id, const char* title, const char* artist, const char* album) {
    return Song{.id = id,
                .title = QString::fromUtf8(title),
                .artist = QString::fromUtf8(artist),
                .album = QString::fromUtf8(album),
                .data = QStringLiteral("/m/%1.mp3").arg(id)};
}

class LibrarySearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        songs = {song(1, "Étoiles", "Zoë Keating", "Into the Trees"),
                 song(2, "Morning Light", "Brian Eno", "Ambient 1"),
                 song(3, "Light Morning Raga", "Ravi Shankar", "Ragas"), song(4, "Ocean", "ÉLODIE", "Mer"),
                 song(5, "دل دل پاکستان", "وائٹل سائنز", "وائٹل سائنز ۱")};
        album.name = QStringLiteral("Into the Trees");
        album.artist = QStringLiteral("Zoë Keating");
        search.index(songs, {{QStringLiteral("Zoë Keating"), QStringLiteral("Zoë Keating"), 1, std::nullopt}},
                     {{album.name, QStringLiteral("7"), 1, album}},
                     {{QStringLiteral("Café Sessions"), QStringLiteral("Café Sessions"), 2, std::nullopt}});
    }
    QList<int> songsFor(const char* query) { return search.find(QString::fromUtf8(query)).songs; }

    QList<Song> songs;
    Album album;
    LibrarySearch search;
};

} // namespace

TEST(LibrarySearchFold, dropsAccentsAndCase) {
    EXPECT_EQ(LibrarySearch::fold(u"Étoiles"), QStringLiteral("etoiles"));
    EXPECT_EQ(LibrarySearch::fold(u"ZOË"), QStringLiteral("zoe"));
    EXPECT_EQ(LibrarySearch::words(QStringLiteral("  Light   MORNING ")),
              (QStringList{QStringLiteral("light"), QStringLiteral("morning")}));
    EXPECT_TRUE(LibrarySearch::words(QStringLiteral("   ")).isEmpty());
}

TEST_F(LibrarySearchTest, matchesTitleArtistAndAlbumInAnyOrder) {
    struct Case {
        const char* query;
        QList<int> rows;
    };
    const Case cases[] = {
        {"etoiles", {0}},           // an accent not typed
        {"ÉTOILES", {0}},           // case
        {"zoe trees", {0}},         // artist and album words
        {"light morning", {1, 2}},  // word order
        {"morning eno", {1}},       // title and artist
        {"elodie", {3}},            // an upper-case accented artist
        {"raga xyz", {}},           // every word must be found
        {"پاکستان", {4}},           // Urdu text
        {"light\tmorning", {1, 2}}, // any white space parts words
    };
    for (const Case& c : cases)
        EXPECT_EQ(songsFor(c.query), c.rows) << c.query;
    EXPECT_TRUE(search.find(QStringLiteral("  ")).songs.isEmpty());
}

TEST_F(LibrarySearchTest, findsArtistsAlbumsAndFolders) {
    const LibrarySearch::Result zoe = search.find(QStringLiteral("zoe"));
    EXPECT_EQ(zoe.artists, QList<int>{0});
    EXPECT_EQ(zoe.albums, QList<int>{0}); // an album is found by its artist too
    EXPECT_TRUE(zoe.folders.isEmpty());
    const LibrarySearch::Result cafe = search.find(QStringLiteral("cafe"));
    EXPECT_EQ(cafe.folders, QList<int>{0});
    EXPECT_TRUE(cafe.songs.isEmpty());
}

// Typing on narrows the last result; every other edit searches everything again, and either way the
// result is what a fresh search of the same text gives.
TEST_F(LibrarySearchTest, typingOnAndBackspaceGiveWhatAFreshSearchGives) {
    const char* steps[] = {"l",       "li",    "lig", "light", "light ", "light m", "light mo",
                           "light m", "light", "o",   "oc",    "ra",     ""};
    for (const char* step : steps) {
        LibrarySearch fresh;
        fresh.index(songs, search.artists(), search.albums(), search.folders());
        EXPECT_EQ(songsFor(step), fresh.find(QString::fromUtf8(step)).songs) << step;
    }
}

// The length every song row shows.
TEST(SongRowDuration, minutesSecondsAndHours) {
    const SongValues values;
    EXPECT_EQ(values.durationText(0), QString());
    EXPECT_EQ(values.durationText(-5), QString());
    EXPECT_EQ(values.durationText(59'400), QStringLiteral("0:59"));
    EXPECT_EQ(values.durationText(59'600), QStringLiteral("1:00"));
    EXPECT_EQ(values.durationText(225'000), QStringLiteral("3:45"));
    EXPECT_EQ(values.durationText(3'725'000), QStringLiteral("1:02:05"));
}
