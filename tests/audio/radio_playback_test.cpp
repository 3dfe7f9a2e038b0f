// SPDX-License-Identifier: GPL-3.0-or-later
// Stations from the radio tab played through the real handler and engine, against a loopback
// directory whose stations stream from a loopback stream server. Each test runs in its own process.
#include "audio_test_helpers.h"
#include "platform/app_settings.h"
#include "platform/platform.h"
#include "screens/mini_player_state.h"
#include "screens/radio_screen_state.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/radio_service.h"
#include "support/audio_stream_server.h"
#include "support/fresh_state.h"
#include "support/radio_directory_server.h"
#include "widgets/snack_bar_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;
using Mode = AudioStreamServer::Mode;

namespace {

const QString kIcyTitle = QStringLiteral("Aria Vale - Night Drive");

// SetUp starts the handler, gives the stream server its three routes, publishes them as a station
// list on the directory server and loads that list into the tab. The tests then tap stations by
// row and compare what the engine, the handler and the servers saw.
class RadioPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        test_util::freshState();
        // Distinctive header values, so that a test finding them in a request knows they came from
        // these settings.
        AppSettings::instance().setOverride(QStringLiteral("stream_user_agent"),
                                            QStringLiteral("LoopbackAgent/2.0"));
        AppSettings::instance().setOverride(QStringLiteral("stream_accept"), QStringLiteral("audio/*;q=0.9"));
        handler = new KorvaneAudioHandler();
        run(PlayerService::instance().attachHandler(handler));

        const QByteArray mp3 = test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), 2000));
        streams.route(QStringLiteral("/endless"), Mode::endless, mp3);
        streams.route(QStringLiteral("/dead"), Mode::status, "gone", 404);
        streams.route(QStringLiteral("/icy"), Mode::icy, mp3);
        streams.setIcyTitle(QStringLiteral("/icy"), kIcyTitle);
        // The 2000 matches the length asked of Tones for the mp3 that both routes serve.
        streams.setBodyDuration(QStringLiteral("/endless"), 2000);
        streams.setBodyDuration(QStringLiteral("/icy"), 2000);
        // The order of the objects fixes the rows the tests tap: 0 is Endless FM, 1 is Dead FM and
        // 2 is Icy Radio. The arg() call with several strings fills all places in one pass, so a
        // percent sign inside a URL is not taken for another place.
        const QString list =
            QStringLiteral(R"([
            {"stationuuid":"s-endless","name":"Endless FM","url_resolved":"%1","country":"Norway","tags":"jazz"},
            {"stationuuid":"s-dead","name":"Dead FM","url_resolved":"%2"},
            {"stationuuid":"s-icy","name":"Icy Radio","url_resolved":"%3","tags":"pop"}])")
                .arg(streams.url(QStringLiteral("/endless")), streams.url(QStringLiteral("/dead")),
                     streams.url(QStringLiteral("/icy")));
        // The answer and the mirror address are set before the tab is made and shown, so its first
        // load already finds the loopback directory.
        directory.answer(RadioService::popularPath(), list.toUtf8());
        AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), directory.baseUrl());
        tab = std::make_unique<RadioScreenState>();
        tab->setShown(true);
        ASSERT_TRUE(spinUntil([&] { return !tab->loading(); }));
        // The tests use fixed rows, so a short list has to stop them here.
        ASSERT_EQ(tab->stations().size(), 3);
    }

    AudioEngine& engine() { return handler->player(); }
    // All three conditions are needed: the wish to play, an engine that is ready, and the right
    // source. The path is enough to tell stations apart because they share one stream server.
    bool playingFrom(const QString& path) {
        return engine().playing() && engine().processingState() == ProcessingState::ready &&
               engine().uri().path() == path;
    }

    AudioStreamServer streams;
    RadioDirectoryServer directory;
    KorvaneAudioHandler* handler = nullptr;
    // Created in SetUp once the settings are in place. As the last member it is destroyed first,
    // while both servers still exist.
    std::unique_ptr<RadioScreenState> tab;
};

} // namespace

TEST_F(RadioPlaybackTest, anEndlessStationPlaysWithTheStreamHeadersAndReconnectsAfterPause) {
    tab->play(0);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/endless")); }));
    EXPECT_TRUE(engine().isLive());
    // An empty optional, not a zero length, is how the engine reports a stream without an end.
    EXPECT_FALSE(engine().duration().has_value());
    EXPECT_EQ(streams.lastHeader(QStringLiteral("/endless"), "User-Agent"), QByteArray("LoopbackAgent/2.0"));
    EXPECT_EQ(streams.lastHeader(QStringLiteral("/endless"), "Accept"), QByteArray("audio/*;q=0.9"));
    // The whole list is the queue: next is the station below.
    EXPECT_EQ(handler->songQueue().size(), 3);
    EXPECT_EQ(handler->currentSongOrNull()->title, QStringLiteral("Endless FM"));
    // Past the end of the body the server repeats: no length, no end.
    ASSERT_TRUE(spinUntil([&] { return engine().position() > 2500ms; }, 30s));
    EXPECT_EQ(engine().processingState(), ProcessingState::ready);

    run(PlayerService::instance().togglePlayPause());
    EXPECT_FALSE(engine().playing());
    // The connection is polled because the server may notice the close a little after the pause.
    // The hit count of 1 that follows is the baseline: resuming must raise it to 2, which a player
    // continuing from the old connection would not do.
    ASSERT_TRUE(spinUntil([&] { return streams.openStreams(QStringLiteral("/endless")) == 0; }))
        << "a paused station lets go of its connection";
    EXPECT_EQ(streams.hits(QStringLiteral("/endless")), 1);
    run(PlayerService::instance().togglePlayPause());
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/endless")); }));
    EXPECT_EQ(streams.hits(QStringLiteral("/endless")), 2) << "playing again joins the broadcast anew";
    // The reconnect is a new request, so the configured header is checked again.
    EXPECT_EQ(streams.lastHeader(QStringLiteral("/endless"), "User-Agent"), QByteArray("LoopbackAgent/2.0"));
}

TEST_F(RadioPlaybackTest, aDeadStationGivesASnackBarAndThePlayerStaysUsable) {
    SnackBarService& bar = SnackBarService::instance();
    QSignalSpy snacks(&bar, &SnackBarService::currentChanged);
    tab->play(1);
    // wait() only counts signals emitted after it is called, so this relies on the failure
    // arriving from the event loop after play() has returned.
    ASSERT_TRUE(snacks.wait(30000));
    EXPECT_EQ(bar.text(), QStringLiteral("Could not play Dead FM"));
    EXPECT_EQ(bar.tone(), SnackBarService::Error);
    EXPECT_FALSE(engine().playing());

    tab->play(0);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/endless")); }));
    // Still the one signal from the dead station: starting the next one neither raised another
    // message nor changed the current one.
    EXPECT_EQ(snacks.size(), 1);
}

TEST_F(RadioPlaybackTest, aFailureOvertakenByAnotherTapIsNotReported) {
    QSignalSpy snacks(&SnackBarService::instance(), &SnackBarService::currentChanged);
    tab->play(1);
    // The second tap follows at once, without waiting for the 404 of the first, so the failure
    // belongs to a station the user has already left.
    tab->play(0);
    EXPECT_EQ(tab->playCounter(), 2);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/endless")); }));
    // Checked once the second station plays. A report about Dead FM up to that point would have
    // been caught by the spy.
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(RadioPlaybackTest, theOnAirTitleFollowsTheStreamAndReachesTheMediaSession) {
    MiniPlayerState mini;
    // The spy is attached before play() so that the first title is counted too.
    QSignalSpy titles(handler, &KorvaneAudioHandler::streamTitleChanged);
    tab->play(2);
    ASSERT_TRUE(spinUntil([&] { return handler->streamTitle() == kIcyTitle; }, 30s))
        << handler->streamTitle().toStdString();
    // This request header asks an ICY server to put titles into the stream; without it a server
    // normally sends plain audio.
    EXPECT_EQ(streams.lastHeader(QStringLiteral("/icy"), "Icy-MetaData"), QByteArray("1"));
    EXPECT_EQ(mini.streamTitle(), kIcyTitle);
    EXPECT_EQ(mini.title(), QStringLiteral("Icy Radio")) << "the station's name stays the title";
    ASSERT_TRUE(handler->mediaItem().has_value());
    // The media session has the title and album swapped in from the broadcast: the song on air is
    // the title and the station name moves to the album, while the mini player keeps the two
    // apart.
    EXPECT_EQ(handler->mediaItem()->title, kIcyTitle);
    EXPECT_EQ(handler->mediaItem()->album, QStringLiteral("Icy Radio"));

    // The next track on air.
    streams.setIcyTitle(QStringLiteral("/icy"), QStringLiteral("Second Song"));
    ASSERT_TRUE(spinUntil([&] { return mini.streamTitle() == QStringLiteral("Second Song"); }, 30s));
    EXPECT_EQ(handler->mediaItem()->title, QStringLiteral("Second Song"));
    // One signal for each of the two titles. The count is taken before the switch to Endless FM,
    // where the title changes once more to empty.
    EXPECT_EQ(titles.size(), 2) << "repeats of the same title are not news";

    // A station without metadata shows itself as before.
    tab->play(0);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/endless")); }));
    // The last title of Icy Radio must not linger on the next station, whose media item goes back
    // to the station name with "Radio" as the album.
    EXPECT_TRUE(handler->streamTitle().isEmpty());
    EXPECT_TRUE(mini.streamTitle().isEmpty());
    EXPECT_EQ(handler->mediaItem()->title, QStringLiteral("Endless FM"));
    EXPECT_EQ(handler->mediaItem()->album, QStringLiteral("Radio"));
}
