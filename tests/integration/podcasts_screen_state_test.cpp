// SPDX-License-Identifier: GPL-3.0-or-later
// The podcasts tab's state and the episodes page against a loopback directory.
#include "screens/podcast_episodes_page_state.h"
#include "screens/podcasts_screen_state.h"
#include "services/localization.h"
#include "services/podcast_service.h"

#include "platform/app_settings.h"
#include "support/podcast_directory_server.h"
#include "support/test_util.h"
#include "widgets/snack_bar_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

// Drives the podcasts tab and the episodes page through their public calls while a loopback server
// plays the directory. The tab fetches nothing until setShown(true), and its searches and openings
// finish later, so the tests wait for idle() or a signal before they check. Opening a show ends
// either in showOpened, whose show map and episode list are handed to the page, or in a snack bar.
// Settings and PodcastService are shared by the process, so TearDown puts their values back.
class PodcastsScreenStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), server.baseUrl());
        PodcastService::instance().directoryTimeout = 3000ms;
        PodcastService::instance().feedTimeout = 3000ms;
    }
    void TearDown() override {
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), QString());
        PodcastService::instance().directoryTimeout = 12000ms;
        PodcastService::instance().feedTimeout = 15000ms;
    }
    // Both parts are needed: loading() follows the latest search only, while searchesRunning()
    // still counts an older one that has not answered. Before the tab is first shown loading() is
    // already true, so this is false although nothing runs.
    bool idle() { return tab.searchesRunning() == 0 && !tab.loading(); }
    int rowOf(const QString& title) {
        const QList<PodcastShow> shows = tab.shows();
        for (int i = 0; i < shows.size(); ++i)
            if (shows[i].title == title)
                return i;
        return -1;
    }
    // Builds the target as the server records it. The term goes in unchanged, so it must already
    // be encoded, as in "music+podcasts".
    static QString search(const char* term) {
        return QStringLiteral("/search?term=%1&media=podcast&entity=podcast&limit=25")
            .arg(QLatin1String(term));
    }

    // Declared before the tab, so it is destroyed after it and the tab never outlives the server
    // it talks to.
    PodcastDirectoryServer server;
    PodcastsScreenState tab;
};

} // namespace

TEST_F(PodcastsScreenStateTest, firstShownItSearchesMusicPodcastsAndRetrySearchesMusic) {
    EXPECT_TRUE(tab.loading());
    EXPECT_TRUE(server.targets().isEmpty()) << "nothing is fetched for a tab nobody opened";
    tab.setShown(true);
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    EXPECT_EQ(server.targets(), QStringList{search("music+podcasts")});
    EXPECT_EQ(tab.shows().size(), 10);
    EXPECT_FALSE(tab.hasError());

    // Status 200 with a body that is not JSON makes the service throw, which the tab turns into an
    // error key.
    server.answer(QStringLiteral("/search"), "<html>down</html>", 200, "text/html");
    tab.search(QStringLiteral("jazz"));
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    EXPECT_EQ(tab.errorKey(), QStringLiteral("error_load_podcasts"));

    server.answer(QStringLiteral("/search"), R"({"resultCount":0,"results":[]})");
    // Differs from "music" on purpose, so the last target shows which of the two retry used.
    tab.setSearchText(QStringLiteral("jazz"));
    tab.retry();
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    EXPECT_EQ(server.targets().last(), search("music")) << "retry searches music, not the field's text";
    EXPECT_FALSE(tab.hasError());
    EXPECT_TRUE(tab.shows().isEmpty()) << "nothing found is an empty list, not an error";
}

TEST_F(PodcastsScreenStateTest, anOlderSearchAnsweringLateDoesNotReplaceTheNewerOne) {
    tab.setShown(true);
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    // Keyed by the full target, so only the search for "old" gets this single show; "new" still
    // gets the usual ten.
    server.answer(search("old"), R"({"results":[{"collectionId":1,"collectionName":"Old Show"}]})");
    server.holdSearch(QStringLiteral("old"));
    tab.search(QStringLiteral("old"));
    // The older request must have reached the server before the newer search starts, or the late
    // answer would not be put to the test.
    ASSERT_TRUE(spinUntil([&] { return server.hits(search("old")) == 1; }));
    tab.search(QStringLiteral("new"));
    // Down to one: the new search has answered and only the held one is left.
    ASSERT_TRUE(spinUntil([&] { return tab.searchesRunning() == 1; }));
    EXPECT_FALSE(tab.loading()) << "the latest search has answered";
    EXPECT_EQ(tab.shows().size(), 10);
    server.release();
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    // Had the late answer been taken, the list would hold one show, with "Old Show" at row 0.
    EXPECT_EQ(tab.shows().size(), 10);
    EXPECT_EQ(rowOf(QStringLiteral("Old Show")), -1);
}

TEST_F(PodcastsScreenStateTest, openingAShowGivesItsEpisodesOrTellsWhyNot) {
    tab.setShown(true);
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    QSignalSpy opened(&tab, &PodcastsScreenState::showOpened);
    SnackBarService& bar = SnackBarService::instance();
    QSignalSpy snacks(&bar, &SnackBarService::currentChanged);

    tab.openShow(rowOf(QStringLiteral("Vinyl After Dark")));
    EXPECT_TRUE(tab.opening());
    // Ten seconds leaves room for a feed read and a lookup, with their timeouts of three seconds
    // each.
    ASSERT_TRUE(opened.wait(10000));
    EXPECT_FALSE(tab.opening());
    EXPECT_EQ(opened.first().at(0).toMap().value(QStringLiteral("title")),
              QStringLiteral("Vinyl After Dark"));
    const QVariantList episodes = opened.first().at(1).toList();
    ASSERT_EQ(episodes.size(), 20);

    // The page: durations, covers (own or the show's), the title.
    PodcastEpisodesPageState page;
    page.setShow(opened.first().at(0).toMap());
    page.setEpisodes(episodes);
    EXPECT_EQ(page.title(), QStringLiteral("Vinyl After Dark"));
    EXPECT_EQ(page.episodes().size(), 20);
    EXPECT_EQ(page.durationText(0), QStringLiteral("1:02:03"));
    EXPECT_EQ(page.durationText(14), QStringLiteral("01:01"));
    EXPECT_TRUE(page.artworkFor(2).endsWith(QStringLiteral("/img/vinyl-after-dark/ep210-summer.jpg")));
    // This episode has no picture of its own, so the show's is used.
    EXPECT_TRUE(page.artworkFor(0).endsWith(QStringLiteral("600x600bb.jpg")));

    // A feed with nothing playable: no page, a snack bar.
    server.answer(QStringLiteral("/feeds/vinyl-after-dark/rss"),
                  "<rss><channel><item><title>x</title></item></channel></rss>");
    // The feed reads well but its only item has no enclosure, so the result is an empty list and
    // not a failure.
    tab.openShow(rowOf(QStringLiteral("Vinyl After Dark")));
    ASSERT_TRUE(snacks.wait(10000));
    EXPECT_EQ(bar.text(), Localization::instance().tr(QStringLiteral("error_no_playable_episodes")));
    EXPECT_EQ(bar.tone(), SnackBarService::Error);
    EXPECT_FALSE(tab.opening());
    bar.dismiss();

    // The directory fails too: the load error.
    server.answer(QStringLiteral("/lookup"), "oops", 200);
    // This show's episodes come from the lookup, so the broken answer there surfaces as a load
    // error.
    tab.openShow(rowOf(QStringLiteral("Bassline Letters")));
    ASSERT_TRUE(snacks.wait(10000));
    EXPECT_EQ(bar.text(), Localization::instance().tr(QStringLiteral("error_load_episodes")));
    // Still the one from the first opening: neither failure emitted showOpened.
    EXPECT_EQ(opened.size(), 1);
}

// Fractions of a second are cut, not rounded: 59999 ms gives "00:59". Hours appear only from one
// hour up and are not padded: 3723000 ms is 3723 s, or 3600 + 2 * 60 + 3, giving "1:02:03".
TEST(PodcastEpisodeDuration, formatsLikeAClock) {
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {
        {65000, "01:05"}, {3723000, "1:02:03"}, {500, "00:00"}, {59999, "00:59"}, {36000000, "10:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(PodcastEpisodesPageState::_fmt(c.ms), QString::fromLatin1(c.text)) << c.ms;
}
