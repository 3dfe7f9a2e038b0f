// SPDX-License-Identifier: GPL-3.0-or-later
// The podcast directory and feed client against a loopback directory and show host.
#include "services/podcast_service.h"

#include "platform/app_settings.h"
#include "support/loopback_server.h"
#include "support/podcast_directory_server.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::run;

namespace {

// Runs the shared PodcastService against loopback servers and checks both the requests it sends
// and the shows and episodes it returns. The fixture points the directory address at its own
// server, and a test may then replace the answer for a path before driving searchShows or
// episodesForShow to completion through run. The targets and hit counts the server records tell
// which route was taken: the show's feed or the directory's lookup. Settings and service outlive a
// test, so TearDown has to put back what SetUp changed.
class PodcastServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), server.baseUrl());
        // Shorter than the 12 and 15 seconds TearDown puts back, so a request that gets no answer
        // holds a test up for less time.
        service().directoryTimeout = 3000ms;
        service().feedTimeout = 3000ms;
    }
    void TearDown() override {
        // The settings object is shared by the whole process, while this server dies with the
        // fixture, so its address must not stay behind for later tests.
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), QString());
        service().directoryTimeout = 12000ms;
        service().feedTimeout = 15000ms;
    }
    static PodcastService& service() { return PodcastService::instance(); }

    // Sends a real search and takes the first exact title match, so each call adds a /search entry
    // to the server's targets and has to come before a test replaces that answer. A missing title
    // is recorded as a failure without stopping the test, which goes on with an empty show.
    PodcastShow showNamed(const QString& title) {
        for (const PodcastShow& s : run(service().searchShows(QStringLiteral("music"))))
            if (s.title == title)
                return s;
        ADD_FAILURE() << "no show " << title.toStdString();
        return {};
    }

    // GoogleTest builds a new fixture for every test, so recorded requests and replaced answers do
    // not carry over, and hit counts can be compared with plain numbers.
    PodcastDirectoryServer server;
};

} // namespace

TEST_F(PodcastServiceTest, searchesTheDirectoryWithTheTermAsAQueryComponent) {
    // A term of blanks alone is sent as "music", as the first expected target shows.
    const QList<PodcastShow> shows = run(service().searchShows(QStringLiteral("   ")));
    EXPECT_EQ(shows.size(), 10);
    EXPECT_EQ(server.lastHeader("Accept"), QByteArray("application/json"));
    run(service().searchShows(QStringLiteral(" true crime ")));
    // The & and + must go out as %26 and %2B: left as they are, the first would start another
    // parameter and the second would read as a space.
    run(service().searchShows(QStringLiteral("rock&roll+jazz")));
    // The whole list is compared, so this also proves one request per search, in order.
    EXPECT_EQ(server.targets(),
              (QStringList{
                  QStringLiteral("/search?term=music&media=podcast&entity=podcast&limit=25"),
                  QStringLiteral("/search?term=true+crime&media=podcast&entity=podcast&limit=25"),
                  QStringLiteral("/search?term=rock%26roll%2Bjazz&media=podcast&entity=podcast&limit=25")}));

    // An error status is no answer; something that is not JSON is a failure the screen shows.
    server.answer(QStringLiteral("/search"), "{}", 500);
    EXPECT_TRUE(run(service().searchShows(QStringLiteral("x"))).isEmpty());
    server.answer(QStringLiteral("/search"), "<html>busy</html>", 200, "text/html");
    EXPECT_ANY_THROW(run(service().searchShows(QStringLiteral("x"))));
}

TEST_F(PodcastServiceTest, episodesComeFromTheFeedWithItsHeaders) {
    const PodcastShow show = showNamed(QStringLiteral("Vinyl After Dark"));
    const QList<Song> episodes = run(service().episodesForShow(show));
    ASSERT_EQ(episodes.size(), 20);
    // The query part of the enclosure address has to survive, not just the path.
    EXPECT_EQ(episodes[0].data,
              server.baseUrl() + QStringLiteral("/media/vinyl-after-dark/vad-212.mp3?dest-id=41337"));
    EXPECT_EQ(server.lastHeader("User-Agent"), QByteArray("TembroPlayer/1.0"));
    EXPECT_EQ(server.lastHeader("Accept"), QByteArray("application/rss+xml, application/xml, text/xml, */*"));
    // A feed that can be read is enough by itself; the directory is not asked for the episodes as
    // well.
    EXPECT_EQ(server.hits(QStringLiteral("/lookup")), 0);
}

TEST_F(PodcastServiceTest, aShowWithoutFeedIsLookedUpInTheDirectory) {
    const PodcastShow show = showNamed(QStringLiteral("Bassline Letters"));
    const QList<Song> episodes = run(service().episodesForShow(show));
    EXPECT_EQ(episodes.size(), 15);
    // The search made by showNamed is recorded first, so only the last target is the lookup.
    EXPECT_EQ(server.targets().last(),
              QStringLiteral("/lookup?id=1691457012&entity=podcastEpisode&limit=40"));
}

TEST_F(PodcastServiceTest, aFeedThatCannotBeReadFallsBackToTheLookup) {
    const PodcastShow show = showNamed(QStringLiteral("Vinyl After Dark"));
    const QString feedPath = QStringLiteral("/feeds/vinyl-after-dark/rss");
    std::string huge = "<?xml version=\"1.0\"?><rss><channel>";
    const std::string item = "<item><title>flood</title><enclosure url=\"https://a.example/x.mp3\"/></item>";
    // Appends whole playable items until the text reaches 52,428,800 bytes. A reader that stopped
    // partway and kept what it had would return "flood" episodes instead of the lookup's 15.
    while (huge.size() < 50u * 1024 * 1024)
        huge += item;
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"HTML page", "<!DOCTYPE html><html><body><p>Sign in<br></body></html>"},
        {"truncated XML", "<?xml version=\"1.0\"?><rss><channel><item><title>Ep"},
        {"50 MB feed", QByteArray::fromStdString(huge)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hits add up over the loop, so each case is measured from its own starting count and must
        // add exactly one lookup.
        const int lookupsBefore = server.hits(QStringLiteral("/lookup"));
        // Status and content type are those of a good feed in each case, so only the body can
        // cause the fallback.
        server.answer(feedPath, c.body, 200, "application/rss+xml");
        const QList<Song> episodes = run(service().episodesForShow(show));
        // The feed normally gives 20 episodes and the lookup 15, so the size tells which source
        // answered.
        EXPECT_EQ(episodes.size(), 15);
        EXPECT_EQ(server.hits(QStringLiteral("/lookup")), lookupsBefore + 1);
    }
}

TEST_F(PodcastServiceTest, aFeedAnsweringWithAnErrorStatusGivesNoEpisodesAndNoLookup) {
    const PodcastShow show = showNamed(QStringLiteral("Vinyl After Dark"));
    // Unlike an unreadable body sent with status 200, an error status ends the read: the list is
    // empty and no lookup follows.
    server.answer(QStringLiteral("/feeds/vinyl-after-dark/rss"), "gone", 404, "text/plain");
    EXPECT_TRUE(run(service().episodesForShow(show)).isEmpty());
    EXPECT_EQ(server.hits(QStringLiteral("/lookup")), 0);

    // A failing lookup reaches the caller.
    const PodcastShow noFeed = showNamed(QStringLiteral("Bassline Letters"));
    server.answer(QStringLiteral("/lookup"), "not json", 200);
    EXPECT_ANY_THROW(run(service().episodesForShow(noFeed)));
}

// Relative addresses in a feed are taken from where the feed was found: its own address, or the
// address a redirect led to.
TEST_F(PodcastServiceTest, relativeFeedAddressesResolveAgainstTheAddressThatAnswered) {
    // Covers four forms of reference. From /shows/vad/rss, "../media/1.mp3" becomes
    // /shows/media/1.mp3, "/media/2.mp3" starts at the root, "3.mp3" becomes /shows/vad/3.mp3, and
    // "//img.example.net/3.jpg" takes over only the scheme.
    const std::string feed =
        R"(<?xml version="1.0"?><rss xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd"><channel>)"
        R"(<item><title>up</title><enclosure url="../media/1.mp3"/><itunes:image href="art/1.jpg"/></item>)"
        R"(<item><title>root</title><enclosure url="/media/2.mp3"/></item>)"
        R"(<item><title>same</title><enclosure url="3.mp3"/><itunes:image href="//img.example.net/3.jpg"/></item>)"
        R"(</channel></rss>)";
    LoopbackServer host;
    // A second server, so that the redirect changes the origin and not only the path.
    LoopbackServer moved;
    host.http().Get("/shows/vad/rss", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(feed, "application/rss+xml");
    });
    host.http().Get("/old/rss", [&](const httplib::Request&, httplib::Response& res) {
        // The target is built when a request arrives, by which time both servers have been
        // started.
        res.set_redirect(moved.baseUrl().toStdString() + "/new/vad/rss", 301);
    });
    moved.http().Get("/new/vad/rss", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(feed, "application/rss+xml");
    });
    host.start();
    moved.start();

    const struct {
        const char* name;
        QString feedUrl;
        QString answeredFrom; ///< the folder the feed really came from
    } cases[] = {
        {"direct", host.baseUrl() + QStringLiteral("/shows/vad/rss"),
         host.baseUrl() + QStringLiteral("/shows/vad/")},
        {"redirected", host.baseUrl() + QStringLiteral("/old/rss"),
         moved.baseUrl() + QStringLiteral("/new/vad/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PodcastShow show;
        show.id = QStringLiteral("1");
        show.title = QStringLiteral("Vinyl After Dark");
        show.artworkUrl = QStringLiteral("https://img.example.com/show.jpg");
        show.feedUrl = c.feedUrl;
        const QList<Song> episodes = run(service().episodesForShow(show));
        // Dropping the path leaves scheme, host and port, the base for the reference that starts
        // with a slash.
        const QString origin = QUrl(c.answeredFrom).adjusted(QUrl::RemovePath).toString();
        ASSERT_EQ(episodes.size(), 3);
        EXPECT_EQ(episodes[0].data,
                  QUrl(c.answeredFrom).resolved(QUrl(QStringLiteral("../media/1.mp3"))).toString());
        EXPECT_EQ(episodes[0].artworkUrl, c.answeredFrom + QStringLiteral("art/1.jpg"));
        EXPECT_EQ(episodes[1].data, origin + QStringLiteral("/media/2.mp3"));
        EXPECT_EQ(episodes[2].data, c.answeredFrom + QStringLiteral("3.mp3"));
        EXPECT_EQ(episodes[2].artworkUrl, QStringLiteral("http://img.example.net/3.jpg"));
        EXPECT_EQ(episodes[0].uri, episodes[0].data);
    }
    // Both cases were served by the feeds alone; a lookup would mean that one of them had failed
    // to read.
    EXPECT_EQ(server.hits(QStringLiteral("/lookup")), 0);
}

// The directory is outside input: addresses that are not web addresses name no feed, no episode and
// no picture, so nothing it answers can make the player open a local file.
TEST_F(PodcastServiceTest, directoryAddressesThatAreNotWebAddressesAreDropped) {
    const char* const refused[] = {
        "file:///etc/passwd",          "file:///dev/zero",   "/etc/passwd", "ftp://a.example/x.mp3",
        "data:audio/mpeg;base64,AAAA", "http:///etc/passwd", "appsink://x"};
    QByteArray search = R"({"resultCount":1,"results":[)";
    QByteArray lookup =
        R"({"resultCount":9,"results":[{"wrapperType":"track","kind":"podcast","collectionId":7},)";
    int n = 0;
    // Puts each address in three places: the feed and picture of one show, and the address of one
    // episode. Every entry ends in a comma because the good entry appended after the loop closes
    // the JSON.
    for (const char* address : refused) {
        const QByteArray a = QByteArray("\"") + address + "\"";
        search += R"({"collectionId":)" + QByteArray::number(100 + n) + R"(,"collectionName":"Show )" +
                  QByteArray::number(n) + R"(","feedUrl":)" + a + R"(,"artworkUrl600":)" + a + "},";
        lookup += R"({"wrapperType":"podcastEpisode","kind":"podcast-episode","trackId":)" +
                  QByteArray::number(n) + R"(,"trackName":"bad","episodeUrl":)" + a + "},";
        ++n;
    }
    // The upper-case scheme must be accepted and its spelling kept.
    search += R"({"collectionId":200,"collectionName":"Good","feedUrl":"HTTPS://feeds.example.org/rss"}]})";
    // A good episode with a refused picture: the picture is dropped, the episode stays.
    lookup +=
        R"({"wrapperType":"podcastEpisode","kind":"podcast-episode","trackId":99,"trackName":"good",)"
        R"("episodeUrl":"https://media.example.org/1.mp3","artworkUrl600":"file:///home/u/cover.jpg"}]})";
    server.answer(QStringLiteral("/search"), search);
    server.answer(QStringLiteral("/lookup"), lookup);

    const QList<PodcastShow> shows = run(service().searchShows(QStringLiteral("x")));
    // A refused address costs a show its feed or picture, not its place in the list: 7 refused and
    // 1 good make 8, although resultCount says 1.
    ASSERT_EQ(shows.size(), n + 1);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(refused[i]);
        EXPECT_FALSE(shows[i].feedUrl.has_value());
        EXPECT_FALSE(shows[i].artworkUrl.has_value());
    }
    EXPECT_EQ(shows[n].feedUrl, QStringLiteral("HTTPS://feeds.example.org/rss"));

    // A show whose feed address was refused is looked up in the directory instead, and there only
    // the web address is an episode.
    const QList<Song> episodes = run(service().episodesForShow(shows[0]));
    EXPECT_EQ(server.hits(QStringLiteral("/lookup")), 1);
    ASSERT_EQ(episodes.size(), 1);
    EXPECT_EQ(episodes[0].title, QStringLiteral("good"));
    EXPECT_EQ(episodes[0].data, QStringLiteral("https://media.example.org/1.mp3"));
    EXPECT_FALSE(episodes[0].artworkUrl.has_value());
}
