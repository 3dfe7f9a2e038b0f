// SPDX-License-Identifier: GPL-3.0-or-later
// Stations added by their address: playlists (.pls, .m3u, one naming another) resolved against a
// loopback host, a stream address taken as it is without being fetched, and what gives no station.
#include "platform/platform.h"
#include "services/custom_stations.h"
#include "support/fresh_state.h"
#include "support/loopback_server.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Adds stations through CustomStations while one catch-all handler plays the playlist host and
// counts every request. The add() helper waits for the asynchronous call, then returns the
// finished Song or lets its exception through. Stations pile up in the singleton during a test, so
// the expected list sizes depend on the fresh state made in SetUp and on the order of the adds.
class CustomStationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_util::freshState();
        // Requests are counted before the path is looked at, so even one that ends in 404 shows up
        // in hits.
        server.http().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            const std::string path = req.matches[1];
            if (path == "radio.pls")
                res.set_content(
                    "[playlist]\nNumberOfEntries=2\nFile1=/streams/main.mp3\nTitle1=Loop FM Main\n"
                    "File2=https://backup.example.org/b.mp3\nTitle2=Backup\nVersion=2\n",
                    "audio/x-scpls");
            else if (path == "chain.m3u")
                res.set_content("#EXTM3U\n#EXTINF:-1,Chained Radio\n/radio.pls\n", "audio/x-mpegurl");
            else if (path == "named.m3u")
                res.set_content(
                    "#EXTM3U\r\n\r\n#EXTINF:-1,Night Jazz\r\nhttp://jazz.example.org:8000/live\r\n",
                    "audio/x-mpegurl");
            else if (path == "empty.m3u")
                res.set_content("#EXTM3U\nfile:///etc/passwd\nnot an address\n", "audio/x-mpegurl");
            else
                res.status = 404;
        });
        server.start();
    }
    Song add(const QString& address) { return test_util::run(CustomStations::instance().add(address)); }

    LoopbackServer server;
    std::atomic<int> hits{0};
};

} // namespace

TEST_F(CustomStationsTest, playlistsAreResolvedToTheirFirstStreamWithItsName) {
    const Song pls = add(server.baseUrl() + QStringLiteral("/radio.pls"));
    // The playlist gives only the path /streams/main.mp3, so the host has to come from the
    // playlist's own address. Its second entry, Backup, is ignored.
    EXPECT_EQ(pls.uri, server.baseUrl() + QStringLiteral("/streams/main.mp3"));
    EXPECT_EQ(pls.title, QStringLiteral("Loop FM Main"));
    EXPECT_EQ(pls.sourceKind, SongSourceKind::radio);

    const Song m3u = add(server.baseUrl() + QStringLiteral("/named.m3u"));
    // This playlist has CRLF line ends and a blank line; a carriage return left on the address or
    // the title would fail these comparisons.
    EXPECT_EQ(m3u.uri, QStringLiteral("http://jazz.example.org:8000/live"));
    EXPECT_EQ(m3u.title, QStringLiteral("Night Jazz"));

    // An .m3u naming a .pls: followed once more; the first name found is kept.
    const Song chained = add(server.baseUrl() + QStringLiteral("/chain.m3u"));
    EXPECT_EQ(chained.uri, server.baseUrl() + QStringLiteral("/streams/main.mp3"));
    EXPECT_EQ(chained.title, QStringLiteral("Chained Radio"));
    EXPECT_EQ(chained.id, pls.id) << "the same stream is the same station";

    // Stored in the order added, each stream once, and they outlive the call.
    const QList<Song> mine = CustomStations::instance().stations();
    // Three adds but two stations, since the chained one resolved to the stream already stored
    // first.
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].id, pls.id);
    EXPECT_EQ(mine[1].id, m3u.id);
    // The argument is a position in the list, not a song id; the second station then moves up to
    // position 0.
    CustomStations::instance().remove(0);
    ASSERT_EQ(CustomStations::instance().stations().size(), 1);
    EXPECT_EQ(CustomStations::instance().stations()[0].id, m3u.id);
}

TEST_F(CustomStationsTest, aStreamIsTakenWithoutFetchingAndWhatGivesNoStationFails) {
    const Song direct = add(QStringLiteral("  https://stream.example.org/live.aac  "));
    EXPECT_EQ(direct.uri, QStringLiteral("https://stream.example.org/live.aac"));
    // With no playlist to supply a name, the host serves as the title.
    EXPECT_EQ(direct.title, QStringLiteral("stream.example.org"));
    // The handler would answer 404 for this path, so the add succeeds only because the address is
    // not requested.
    const Song local = add(server.baseUrl() + QStringLiteral("/stream"));
    EXPECT_EQ(hits.load(), 0) << "a live stream is never downloaded to see what it is";
    Q_UNUSED(local);

    // In turn: a scheme that is not a web address, text that is no address, a playlist without a
    // usable entry, and a playlist the server does not have.
    for (const QString& bad :
         {QStringLiteral("file:///home/me/radio.pls"), QStringLiteral("not an address"),
          server.baseUrl() + QStringLiteral("/empty.m3u"), server.baseUrl() + QStringLiteral("/missing.pls")})
        EXPECT_THROW(add(bad), StationAddressError) << bad.toStdString();
    // The two stations are the direct streams added above; the failed adds stored nothing.
    EXPECT_EQ(CustomStations::instance().stations().size(), 2);
}
