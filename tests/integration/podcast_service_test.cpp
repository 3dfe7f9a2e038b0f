// SPDX-License-Identifier: GPL-3.0-or-later
// The podcast directory and feed client against a loopback directory and show host.
#include "services/podcast_service.h"

#include "platform/app_settings.h"
#include "support/podcast_directory_server.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::run;

namespace {

// Runs the shared podcast service over HTTP against a directory and show host on loopback. SetUp
// points the directory address at the fixture's server and shortens the time-outs; a test then
// runs a search or an episode request to its end and checks both the result and the requests the
// server recorded. The service and the settings are process-wide singletons, so TearDown has to
// reset the address and the time-outs, or later tests would inherit the address of a destroyed
// server.
class PodcastServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), server.baseUrl());
        service().directoryTimeout = 3000ms;
        service().feedTimeout = 3000ms;
    }
    void TearDown() override {
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), QString());
        service().directoryTimeout = 12000ms;
        service().feedTimeout = 15000ms;
    }
    static PodcastService& service() { return PodcastService::instance(); }

    // Takes the show from a real search, so it carries whatever feed address and id the directory
    // gave. A missing title is a non-fatal failure: the caller goes on with an empty show.
    PodcastShow showNamed(const QString& title) {
        for (const PodcastShow& s : run(service().searchShows(QStringLiteral("music"))))
            if (s.title == title)
                return s;
        ADD_FAILURE() << "no show " << title.toStdString();
        return {};
    }

    PodcastDirectoryServer server;
};

} // namespace

TEST_F(PodcastServiceTest, searchesTheDirectoryWithTheTermAsAQueryComponent) {
    // A blank term is replaced by "music", as the first target below shows.
    const QList<PodcastShow> shows = run(service().searchShows(QStringLiteral("   ")));
    EXPECT_EQ(shows.size(), 10);
    EXPECT_EQ(server.lastHeader("Accept"), QByteArray("application/json"));
    run(service().searchShows(QStringLiteral(" true crime ")));
    // The & and + would change the meaning of the query if sent raw, so they must arrive as %26
    // and %2B; a space inside a term becomes +, and outer spaces are trimmed.
    run(service().searchShows(QStringLiteral("rock&roll+jazz")));
    EXPECT_EQ(server.targets(),
              (QStringList{
                  QStringLiteral("/search?term=music&media=podcast&entity=podcast&limit=25"),
                  QStringLiteral("/search?term=true+crime&media=podcast&entity=podcast&limit=25"),
                  QStringLiteral("/search?term=rock%26roll%2Bjazz&media=podcast&entity=podcast&limit=25")}));

    // An error status is no answer; something that is not JSON is a failure the screen shows.
    server.answer(QStringLiteral("/search"), "{}", 500);
    // The body would parse as JSON, so it is the status that makes the list empty.
    EXPECT_TRUE(run(service().searchShows(QStringLiteral("x"))).isEmpty());
    server.answer(QStringLiteral("/search"), "<html>busy</html>", 200, "text/html");
    EXPECT_ANY_THROW(run(service().searchShows(QStringLiteral("x"))));
}

TEST_F(PodcastServiceTest, episodesComeFromTheFeedWithItsHeaders) {
    const PodcastShow show = showNamed(QStringLiteral("Vinyl After Dark"));
    const QList<Song> episodes = run(service().episodesForShow(show));
    ASSERT_EQ(episodes.size(), 20);
    // The address must keep its query part, dest-id included.
    EXPECT_EQ(episodes[0].data,
              server.baseUrl() + QStringLiteral("/media/vinyl-after-dark/vad-212.mp3?dest-id=41337"));
    EXPECT_EQ(server.lastHeader("User-Agent"), QByteArray("TembroPlayer/1.0"));
    EXPECT_EQ(server.lastHeader("Accept"), QByteArray("application/rss+xml, application/xml, text/xml, */*"));
    EXPECT_EQ(server.hits(QStringLiteral("/lookup")), 0);
}

TEST_F(PodcastServiceTest, aShowWithoutFeedIsLookedUpInTheDirectory) {
    const PodcastShow show = showNamed(QStringLiteral("Bassline Letters"));
    const QList<Song> episodes = run(service().episodesForShow(show));
    // The lookup fixture gives 15 episodes and the feed 20, so the count tells which source was
    // used.
    EXPECT_EQ(episodes.size(), 15);
    EXPECT_EQ(server.targets().last(),
              QStringLiteral("/lookup?id=1691457012&entity=podcastEpisode&limit=40"));
}

TEST_F(PodcastServiceTest, aFeedThatCannotBeReadFallsBackToTheLookup) {
    const PodcastShow show = showNamed(QStringLiteral("Vinyl After Dark"));
    const QString feedPath = QStringLiteral("/feeds/vinyl-after-dark/rss");
    std::string huge = "<?xml version=\"1.0\"?><rss><channel>";
    const std::string item = "<item><title>flood</title><enclosure url=\"https://a.example/x.mp3\"/></item>";
    // Repeats the item until the body reaches 50 * 1024 * 1024 = 52,428,800 bytes.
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
        // One server serves all three cases and its hit count keeps growing, so each case compares
        // with the count before it.
        const int lookupsBefore = server.hits(QStringLiteral("/lookup"));
        server.answer(feedPath, c.body, 200, "application/rss+xml");
        const QList<Song> episodes = run(service().episodesForShow(show));
        EXPECT_EQ(episodes.size(), 15);
        EXPECT_EQ(server.hits(QStringLiteral("/lookup")), lookupsBefore + 1);
    }
}

TEST_F(PodcastServiceTest, aFeedAnsweringWithAnErrorStatusGivesNoEpisodesAndNoLookup) {
    const PodcastShow show = showNamed(QStringLiteral("Vinyl After Dark"));
    server.answer(QStringLiteral("/feeds/vinyl-after-dark/rss"), "gone", 404, "text/plain");
    EXPECT_TRUE(run(service().episodesForShow(show)).isEmpty());
    EXPECT_EQ(server.hits(QStringLiteral("/lookup")), 0);

    // A failing lookup reaches the caller.
    const PodcastShow noFeed = showNamed(QStringLiteral("Bassline Letters"));
    // Status 200 makes the unreadable body the cause of the failure, not the status.
    server.answer(QStringLiteral("/lookup"), "not json", 200);
    EXPECT_ANY_THROW(run(service().episodesForShow(noFeed)));
}
