// SPDX-License-Identifier: GPL-3.0-or-later
// The radio tab's state against a loopback directory: lists, chips, errors with retry, and the rule
// that only the latest request's answer is shown.
#include "screens/radio_screen_state.h"

#include "platform/app_settings.h"
#include "services/localization.h"
#include "services/radio_service.h"
#include "support/radio_directory_server.h"
#include "support/test_util.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Behaviour = RadioDirectoryServer::Behaviour;
using test_util::spinUntil;

namespace {

// Drives the radio tab's state through real asynchronous requests to a loopback directory and
// checks what a view would read from it. The fixture starts a server with a chosen behaviour and
// points the radio_mirrors override at it. A test makes a shown state, waits with settled() for
// its first load, then asks for a tag, a search or the popular list and waits again. Calling use()
// midway lets the next request meet another behaviour while the state keeps its lists. The
// override and the time-out live in singletons, so TearDown puts them back.
class RadioScreenStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        RadioService::instance().requestTimeout = 3000ms;
        use(Behaviour::fixtures);
    }
    void TearDown() override {
        AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), QString());
        RadioService::instance().requestTimeout = 12000ms;
    }
    // The new server is built before the old one is destroyed, and the override then moves to the
    // new address. A new server also starts with its own record of targets, so request counts in a
    // test run from the last use().
    void use(Behaviour behaviour) {
        server = std::make_unique<RadioDirectoryServer>(behaviour);
        AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), server->baseUrl());
    }
    // Both conditions are needed: loading() follows the latest request, while loadsRunning() also
    // counts an older one that has been overtaken but is not finished. Waiting for loading() alone
    // could end before a late answer had its chance to do damage.
    static bool settled(RadioScreenState& s) {
        return spinUntil([&] { return s.loadsRunning() == 0 && !s.loading(); });
    }

    /// The tab's state, shown.
    std::unique_ptr<RadioScreenState> state() {
        auto s = std::make_unique<RadioScreenState>();
        s->setShown(true);
        return s;
    }
    std::unique_ptr<RadioDirectoryServer> server;
};

} // namespace

TEST_F(RadioScreenStateTest, opensLoadingThenShowsThePopularStations) {
    RadioScreenState neverShown; // a tab nobody opened fetches nothing: one request below, not two
    auto s = state();
    // Checked before settled() spins the event loop, while the first answer is still outstanding.
    EXPECT_TRUE(s->loading());
    EXPECT_FALSE(s->hasError());
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->stations().size(), 11);
    EXPECT_EQ(s->stationsModel()->count(), 11);
    EXPECT_EQ(s->activeChip(), 0);
    EXPECT_EQ(server->targets(), QStringList{RadioService::popularPath()});
    // The chips: popular, then the eight genres in their order, each with its key.
    const QVariantList chips = s->chips();
    ASSERT_EQ(chips.size(), 9);
    EXPECT_EQ(chips[0].toMap().value(QStringLiteral("labelKey")), QStringLiteral("radio_popular"));
    EXPECT_EQ(chips[8].toMap().value(QStringLiteral("labelKey")), QStringLiteral("radio_tag_hiphop"));
}

TEST_F(RadioScreenStateTest, aTagClearsTheSearchAndAFailureOffersRetryOfThePopularList) {
    auto s = state();
    ASSERT_TRUE(settled(*s));
    s->setSearchText(QStringLiteral("half typed"));
    s->selectTag(QStringLiteral("rock"));
    EXPECT_TRUE(s->searchText().isEmpty());
    EXPECT_TRUE(s->loading());
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->stations().size(), 6);
    // Chip 0 is the popular list and the genres start at 1, so rock, the second genre, is 2.
    EXPECT_EQ(s->activeChip(), 2);

    use(Behaviour::status503);
    // Selecting the tag that is already active must send a new request; otherwise the 503 would
    // not be met.
    s->selectTag(QStringLiteral("rock"));
    ASSERT_TRUE(settled(*s));
    EXPECT_TRUE(s->hasError());
    EXPECT_EQ(s->errorKey(), QStringLiteral("error_load_tag_stations"));
    EXPECT_EQ(s->errorText(), QStringLiteral("Could not load rock stations"));
    {
        // The view shows errorText as it is: a new language must reach it without a reload.
        QSignalSpy changed(s.get(), &RadioScreenState::changed);
        Localization::instance().setLocale(QStringLiteral("hi"));
        EXPECT_FALSE(changed.isEmpty());
        EXPECT_EQ(s->errorText(),
                  Localization::instance().tr(QStringLiteral("error_load_tag_stations"),
                                              {{QStringLiteral("tag"), QStringLiteral("rock")}}));
        // Comparing with tr() alone would also pass if Hindi lacked this key and both sides fell
        // back to English.
        EXPECT_NE(s->errorText(), QStringLiteral("Could not load rock stations"));
        // The locale belongs to a singleton, and this fixture's SetUp does not choose one. The
        // checks above are EXPECTs, so a failing one still reaches this line.
        Localization::instance().setLocale(QStringLiteral("en"));
    }
    EXPECT_EQ(s->stations().size(), 6) << "kept, only hidden behind the error";

    use(Behaviour::fixtures);
    s->loadPopular(); // the retry button
    ASSERT_TRUE(settled(*s));
    EXPECT_FALSE(s->hasError());
    EXPECT_EQ(s->stations().size(), 11);
    EXPECT_EQ(s->activeChip(), 0);
}

// Takes one state through a hit, a blank search, no match and two failures. The error key depends
// on what was asked: a failed search gives error_search_failed, a failed popular list
// error_load_radio.
TEST_F(RadioScreenStateTest, searches) {
    auto s = state();
    ASSERT_TRUE(settled(*s));
    s->search(QStringLiteral("lofi"));
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->stations().size(), 5);
    EXPECT_EQ(s->activeChip(), -1);

    s->search(QStringLiteral("   "));
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->stations().size(), 11) << "a blank search shows the popular list";
    EXPECT_EQ(server->targets().last(), RadioService::popularPath());

    // A search without matches is a valid answer: the list becomes empty and no error is set.
    s->search(QStringLiteral("no such station"));
    ASSERT_TRUE(settled(*s));
    EXPECT_FALSE(s->hasError());
    EXPECT_TRUE(s->stations().isEmpty());

    use(Behaviour::refuse);
    s->search(QStringLiteral("lofi"));
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->errorKey(), QStringLiteral("error_search_failed"));
    use(Behaviour::html);
    s->loadPopular();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->errorKey(), QStringLiteral("error_load_radio"));
}

TEST_F(RadioScreenStateTest, aSlowOlderAnswerDoesNotReplaceTheNewerOne) {
    auto s = state();
    ASSERT_TRUE(settled(*s));
    server->hold(QStringLiteral("/json/stations/bytag/"));
    s->selectTag(QStringLiteral("rock"));
    // Waits until the server has the rock request (popular is the first target, rock the second),
    // so rock is certain to have been asked before lofi.
    ASSERT_TRUE(spinUntil([&] { return server->targets().size() == 2; }));
    s->search(QStringLiteral("lofi"));
    // One load left means lofi is done and the held rock request is still running. loading() is
    // already false because the latest request has its answer.
    ASSERT_TRUE(spinUntil([&] { return s->loadsRunning() == 1; }));
    EXPECT_FALSE(s->loading());
    EXPECT_EQ(s->stations().size(), 5);

    // Lets the overtaken rock answer through. Rock has 6 stations and lofi 5, so the count shows
    // which answer is on display.
    server->release();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->stations().size(), 5) << "the rock answer came last but was asked first";
    EXPECT_EQ(s->activeChip(), -1);
}

// The pressed chip lights up at once, while a slow directory is still answering, and stays lit when
// the answer comes.
TEST_F(RadioScreenStateTest, thePressedChipLightsUpBeforeTheAnswer) {
    auto s = state();
    ASSERT_TRUE(settled(*s));
    ASSERT_EQ(s->activeChip(), 0);
    // This shorter path covers tag and search requests alike, so the chip values below come from
    // the calls themselves and not from answers.
    server->hold(QStringLiteral("/json/stations/"));
    QSignalSpy changes(s.get(), &RadioScreenState::changed);
    s->selectTag(QStringLiteral("jazz"));
    EXPECT_EQ(s->activeChip(), 3);
    EXPECT_TRUE(s->loading());
    EXPECT_GE(changes.count(), 1) << "the view is told";
    s->search(QStringLiteral("lofi"));
    EXPECT_EQ(s->activeChip(), -1);
    s->loadPopular();
    EXPECT_EQ(s->activeChip(), 0);
    // The last of four requests made in a row. Its empty list is easy to tell from lofi's 5
    // stations or the popular 11, should an older answer win.
    s->selectTag(QStringLiteral("news"));
    EXPECT_EQ(s->activeChip(), 6);
    server->release();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->activeChip(), 6);
    EXPECT_EQ(s->stations().size(), 0) << "no recorded news stations";
}

TEST_F(RadioScreenStateTest, aStationsDetailsComeFromTheDirectorysAnswer) {
    auto s = state();
    ASSERT_TRUE(settled(*s));
    const QVariantMap first = s->detailsFor(0);
    EXPECT_EQ(first.value(QStringLiteral("title")).toString(), QStringLiteral("Harbor Lights FM"));
    EXPECT_EQ(first.value(QStringLiteral("codec")).toString(), QStringLiteral("MP3"));
    EXPECT_EQ(first.value(QStringLiteral("bitrate")).toString(), QStringLiteral("128 kbit/s"));
    EXPECT_EQ(first.value(QStringLiteral("country")).toString(), QStringLiteral("Norway"));
    EXPECT_EQ(first.value(QStringLiteral("homepage")).toString(),
              QStringLiteral("https://harborlights.example.com/"));
    EXPECT_EQ(first.value(QStringLiteral("address")).toString(),
              QStringLiteral("http://stream.example.com:8000/harborlights_128.mp3"));
    // With 11 stations the valid rows are 0 to 10; a row outside them gives an empty map.
    EXPECT_TRUE(s->detailsFor(99).isEmpty());
}
