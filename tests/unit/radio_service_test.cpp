// SPDX-License-Identifier: GPL-3.0-or-later
// How a station object of the radio directory becomes a song, and the request paths.
#include "services/radio_service.h"

#include "support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::optional<Song> station(const char* json) {
    return RadioService::_stationToSong(OrderedJson::parse(json));
}

} // namespace

TEST(RadioStationToSong, fieldRulesTable) {
    struct Case {
        const char* json;
        bool kept;
        const char* title;
        const char* artist;
        const char* address;
    };
    const Case cases[] = {
        // A present but empty resolved address skips the station even though "url" is set.
        {R"({"name":"A","url_resolved":"","url":"http://a.example/x"})", false, "", "", ""},
        {R"({"name":"A","url_resolved":null,"url":" http://a.example/x "})", true, "A", "Live Radio",
         "http://a.example/x"},
        {R"({"name":"A"})", false, "", "", ""},
        {R"({"name":"A","url_resolved":"   "})", false, "", "", ""},
        // Names: absent or null is "Radio", blanks only is "Radio Station", others are trimmed.
        {R"({"url_resolved":"http://s/1"})", true, "Radio", "Live Radio", "http://s/1"},
        {R"({"name":null,"url_resolved":"http://s/1"})", true, "Radio", "Live Radio", "http://s/1"},
        {R"({"name":"   ","url_resolved":"http://s/1"})", true, "Radio Station", "Live Radio", "http://s/1"},
        {R"({"name":"\tKiez Welle ","url_resolved":"http://s/1"})", true, "Kiez Welle", "Live Radio",
         "http://s/1"},
        // Subtitle: country, then the first tag; either alone; neither gives "Live Radio".
        {R"({"name":"G","url_resolved":"http://s/1","country":"Germany","tags":"rock, pop,indie"})", true,
         "G", "Germany · rock", "http://s/1"},
        {R"({"name":"G","url_resolved":"http://s/1","tags":" jazz ,lounge"})", true, "G", "jazz",
         "http://s/1"},
        {R"({"name":"G","url_resolved":"http://s/1","country":"Japan","tags":""})", true, "G", "Japan",
         "http://s/1"},
        {R"({"name":"G","url_resolved":"http://s/1","country":"","tags":",pop"})", true, "G", "Live Radio",
         "http://s/1"},
        // Only web addresses are streams: anything else could name a local file or device.
        {R"({"name":"F","url_resolved":"file:///etc/passwd","url":"http://a.example/x"})", false, "", "", ""},
        {R"({"name":"F","url":"file:///dev/zero"})", false, "", "", ""},
        {R"({"name":"F","url_resolved":"/dev/zero"})", false, "", "", ""},
        {R"({"name":"F","url_resolved":"mms://a.example/x"})", false, "", "", ""},
        {R"({"name":"F","url_resolved":"Https://a.example/x"})", true, "F", "Live Radio",
         "Https://a.example/x"},
        // A value of another type is read by its text form.
        {R"({"name":101.5,"url_resolved":"http://s/1","country":null})", true, "101.5", "Live Radio",
         "http://s/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<Song> song = station(c.json);
        ASSERT_EQ(song.has_value(), c.kept);
        if (!song)
            continue;
        EXPECT_EQ(song->title, QString::fromUtf8(c.title));
        EXPECT_EQ(song->artist, QString::fromUtf8(c.artist));
        EXPECT_EQ(song->data, QString::fromUtf8(c.address));
        EXPECT_EQ(song->uri, QString::fromUtf8(c.address));
        EXPECT_EQ(song->album, QStringLiteral("Radio"));
        EXPECT_EQ(song->duration, 0);
        EXPECT_EQ(song->sourceKind, SongSourceKind::radio);
        EXPECT_FALSE(song->folder.has_value());
        EXPECT_FALSE(song->albumId.has_value());
        EXPECT_LT(song->id, 0);
    }
}

TEST(RadioStationToSong, idsAndArtwork) {
    // The directory's identifier when there is one; else name and address, stable across calls.
    const auto withUuid = station(R"({"stationuuid":"abc-1","name":"X","url_resolved":"http://s/1"})");
    EXPECT_EQ(withUuid->id, Song::remoteIdFor(QStringLiteral("radio:abc-1")));
    const char* noUuid = R"({"name":"Jazz FM","url_resolved":"http://a"})";
    EXPECT_EQ(station(noUuid)->id, Song::remoteIdFor(QStringLiteral("radio:Jazz FMhttp://a")));
    EXPECT_EQ(station(noUuid)->id, station(noUuid)->id);
    // Blank names key on the name as read, after trimming.
    EXPECT_EQ(station(R"({"name":"  ","url_resolved":"http://a"})")->id,
              Song::remoteIdFor(QStringLiteral("radio:http://a")));

    EXPECT_EQ(station(R"({"url_resolved":"http://a","favicon":" https://f.example/i.png "})")->artworkUrl,
              QStringLiteral("https://f.example/i.png"));
    EXPECT_FALSE(station(R"({"url_resolved":"http://a","favicon":"   "})")->artworkUrl.has_value());
    EXPECT_FALSE(station(R"({"url_resolved":"http://a","favicon":null})")->artworkUrl.has_value());
}

TEST(RadioStationToSong, recordedTopListKeepsDirectoryOrderWithoutDuplicatesRemoved) {
    const OrderedJson list = OrderedJson::parse(
        test_util::readFile(test_util::fixture(QStringLiteral("radio/topclick.json"))).toStdString());
    QList<Song> songs;
    for (const OrderedJson& s : list)
        if (auto song = RadioService::_stationToSong(s))
            songs << *song;
    // Twelve stations, one without a resolved address.
    ASSERT_EQ(songs.size(), 11);
    EXPECT_EQ(songs[0].title, QStringLiteral("Harbor Lights FM"));
    EXPECT_EQ(songs[0].artist, QStringLiteral("Norway · jazz"));
    EXPECT_FALSE(songs[1].artworkUrl.has_value()) << "favicon \"\" gives no artwork";
    for (const Song& s : songs)
        EXPECT_NE(s.title, QStringLiteral("Northline Talk")) << "empty url_resolved is skipped";
    const auto blank = std::find_if(songs.begin(), songs.end(), [](const Song& s) {
        return s.data == QStringLiteral("http://cast.example.net:8002/stream");
    });
    ASSERT_NE(blank, songs.end());
    EXPECT_EQ(blank->title, QStringLiteral("Radio Station"));
    EXPECT_EQ(blank->artist, QStringLiteral("Live Radio"));
    // HLS stations are kept: the engine plays playlists of segments too.
    const auto hls = std::find_if(songs.begin(), songs.end(),
                                  [](const Song& s) { return s.data.endsWith(QStringLiteral(".m3u8")); });
    ASSERT_NE(hls, songs.end());
    EXPECT_EQ(hls->title, QStringLiteral("Deep Current HLS"));
    const auto copper = std::find_if(songs.begin(), songs.end(), [](const Song& s) {
        return s.title == QStringLiteral("Copperfield Country");
    });
    ASSERT_NE(copper, songs.end());
    EXPECT_EQ(copper->id, Song::remoteIdFor(QStringLiteral("radio:Copperfield Country") + copper->data));
}

TEST(RadioService, requestPaths) {
    EXPECT_EQ(RadioService::popularPath(), QStringLiteral("/json/stations/topclick/40?hidebroken=true"));
    EXPECT_EQ(RadioService::byTagPath(QStringLiteral("lo fi")),
              QStringLiteral(
                  "/json/stations/bytag/lo%20fi?limit=30&hidebroken=true&order=clickcount&reverse=true"));
    // The tag is not trimmed; slashes and ampersands cannot break out of the path segment.
    EXPECT_EQ(
        RadioService::byTagPath(QStringLiteral(" r&b/soul")),
        QStringLiteral(
            "/json/stations/bytag/%20r%26b%2Fsoul?limit=30&hidebroken=true&order=clickcount&reverse=true"));
    EXPECT_EQ(RadioService::searchPath(QStringLiteral("lo fi")),
              QStringLiteral(
                  "/json/stations/search?name=lo+fi&limit=40&hidebroken=true&order=clickcount&reverse=true"));
    EXPECT_EQ(RadioService::searchPath(QStringLiteral("a+b&limit=1")),
              QStringLiteral(
                  "/json/stations/"
                  "search?name=a%2Bb%26limit%3D1&limit=40&hidebroken=true&order=clickcount&reverse=true"));
}
