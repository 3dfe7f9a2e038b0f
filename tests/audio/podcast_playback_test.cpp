// SPDX-License-Identifier: GPL-3.0-or-later
// Episodes from the episodes page played through the real handler and engine, from loopback hosts
// with and without byte ranges: pausing keeps the place, seeking works, and each episode resumes
// where the listener left it.
#include "audio_test_helpers.h"
#include "platform/platform.h"
#include "screens/podcast_episodes_page_state.h"
#include "services/episode_resume_store.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "support/audio_stream_server.h"
#include "support/fresh_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;
using Mode = AudioStreamServer::Mode;
using Ms = std::chrono::milliseconds;

namespace {

// Long enough for every position used below: at 40 s another 40 s remain, more than the half
// minute that counts as finished, while 60 s leaves only 20 s and falls inside it.
constexpr int kEpisodeMs = 80000;

// The fixture serves one tone under three paths of a loopback host and puts them on the episodes
// page as a single show. Tests tap rows on the page, control playback through the player service
// or the handler, and check the engine, the host's record of requests and the resume store.
class PodcastPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        test_util::freshState();
        handler = new KorvaneAudioHandler();
        // Attached without asking whether a handler is there already. A second attach throws, so
        // each test needs a process of its own.
        run(PlayerService::instance().attachHandler(handler));
        const QByteArray mp3 = test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), kEpisodeMs));
        hosts.route(QStringLiteral("/ranged.mp3"), Mode::sized, mp3);
        // The same bytes as the other two, but sent chunked, so the first test covers a host
        // without byte ranges too.
        hosts.route(QStringLiteral("/plain.mp3"), Mode::chunked, mp3);
        hosts.route(QStringLiteral("/other.mp3"), Mode::sized, mp3);
        QVariantList episodes;
        for (const char* path : {"/ranged.mp3", "/plain.mp3", "/other.mp3"}) {
            const QString url = hosts.url(QString::fromLatin1(path));
            // The id comes from the address, so the three episodes differ although their audio is
            // the same, and the resume store can tell them apart. The title holds the path, which
            // the tests use to recognise an episode.
            episodes << QVariant::fromValue(Song{.id = Song::remoteIdFor(QStringLiteral("podrss:") + url),
                                                 .title = QString::fromLatin1(path),
                                                 .artist = QStringLiteral("Loopback Show"),
                                                 .album = QStringLiteral("Podcast"),
                                                 .data = url,
                                                 .uri = url,
                                                 .sourceKind = SongSourceKind::podcast});
        }
        page.setShow({{QStringLiteral("id"), QStringLiteral("1")},
                      {QStringLiteral("title"), QStringLiteral("Loopback Show")}});
        page.setEpisodes(episodes);
    }

    AudioEngine& engine() { return handler->player(); }
    // All three conditions are needed: the engine may already count as playing while it loads, and
    // the path tells the new episode from the one that played before it.
    bool playingFrom(const QString& path) {
        return engine().playing() && engine().processingState() == ProcessingState::ready &&
               engine().uri().path() == path;
    }
    Song episode(int i) { return page.episodes().at(i); }

    AudioStreamServer hosts;
    PodcastEpisodesPageState page;
    KorvaneAudioHandler* handler = nullptr;
};

} // namespace

TEST_F(PodcastPlaybackTest, pausingAndPlayingAgainContinuesWithAndWithoutRanges) {
    for (int row : {0, 1}) {
        const QString path = episode(row).title;
        SCOPED_TRACE(path.toStdString());
        page.play(row);
        ASSERT_TRUE(spinUntil([&] { return playingFrom(path); }));
        // The whole page is the queue, from the tapped row.
        EXPECT_EQ(handler->songQueue().size(), 3);
        EXPECT_EQ(handler->currentSongOrNull()->id, episode(row).id);
        EXPECT_FALSE(engine().isLive()) << "an episode is a file, not a broadcast";
        ASSERT_TRUE(spinUntil([&] { return engine().position() > 1500ms; }, 30s));

        run(PlayerService::instance().togglePlayPause());
        ASSERT_FALSE(engine().playing());
        const Ms pausedAt = engine().position();
        // Slightly below the 1500 ms waited for, to allow for a small difference in the position
        // reported after the pause.
        EXPECT_GT(pausedAt, 1400ms);
        run(PlayerService::instance().togglePlayPause());
        ASSERT_TRUE(spinUntil([&] { return playingFrom(path); }));
        ASSERT_TRUE(spinUntil([&] { return engine().position() > pausedAt + 300ms; }, 30s));
        // A restart from zero would also pass the position check above within 30 s, so the single
        // request is what proves that playback continued.
        EXPECT_EQ(hosts.hits(path), 1) << "the paused download was kept, not started again";
    }
}

TEST_F(PodcastPlaybackTest, seekingAnEpisodeAsksTheHostForThatPart) {
    page.play(0);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/ranged.mp3")); }));
    // Being ready does not yet mean the stream can seek, so this is awaited separately.
    ASSERT_TRUE(spinUntil([&] { return engine().canSeek(); }));
    run(handler->seek(50s));
    EXPECT_GE(engine().position(), 49900ms);
    // The latest request must carry a range, which shows that the seek went to the host instead of
    // reading on to that point.
    EXPECT_TRUE(hosts.lastHeader(QStringLiteral("/ranged.mp3"), "Range").startsWith("bytes="));
    ASSERT_TRUE(spinUntil([&] { return engine().position() > 50500ms; }, 30s)) << "and plays on from there";
}

TEST_F(PodcastPlaybackTest, anEpisodeResumesWhereItWasLeftUntilItIsHeardToTheEnd) {
    EpisodeResumeStore& store = EpisodeResumeStore::instance();
    page.play(0);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/ranged.mp3")); }));
    ASSERT_TRUE(spinUntil([&] { return engine().canSeek(); }));
    run(handler->seek(40s));
    // This toggle pauses, and the place must be stored by the time it returns, since the store is
    // read next without waiting.
    run(PlayerService::instance().togglePlayPause());
    const std::optional<Ms> kept = store.positionFor(episode(0).id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_GE(*kept, 39900ms);

    // Another episode, then the first one again: it starts where it was left.
    page.play(2);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/other.mp3")); }));
    // The place kept for the first episode must not carry over to another one.
    EXPECT_LT(engine().position(), 30s);
    page.play(0);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/ranged.mp3")); }));
    EXPECT_GE(engine().position(), 39900ms);

    // Heard to within the last half minute: forgotten, the next play starts at the beginning.
    run(handler->seek(Ms(kEpisodeMs - 20000)));
    // The seek went to 60 s of 80 s, inside the last half minute. The place is dropped while the
    // episode still plays, without a pause or a stop.
    ASSERT_TRUE(spinUntil([&] { return !store.positionFor(episode(0).id).has_value(); }));
    // Another episode goes in between, so that row 0 is loaded anew instead of being tapped while
    // it is current.
    page.play(2);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/other.mp3")); }));
    page.play(0);
    ASSERT_TRUE(spinUntil([&] { return playingFrom(QStringLiteral("/ranged.mp3")); }));
    // The margin allows for playback before the check, yet stays far from both 40 s and 60 s,
    // where a wrongly kept place would start.
    EXPECT_LT(engine().position(), 5s);
}
