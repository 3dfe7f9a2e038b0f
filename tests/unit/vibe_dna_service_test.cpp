// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/vibe_dna_service.h"

#include "services/auth_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using test_util::run;

namespace {

// Builds a song whose id follows the service's split between kinds: a local song takes the hash of
// its title, any other kind takes Song::remoteIdFor. The artist never enters the id, so two songs
// that differ only in artist share one.
Song song(const QString& title, SongSourceKind kind = SongSourceKind::local,
          const QString& artist = QStringLiteral("Artist")) {
    return Song{.id = kind == SongSourceKind::local ? int64_t(qHash(title)) : Song::remoteIdFor(title),
                .title = title,
                .artist = artist,
                .data = QStringLiteral("/music/") + title,
                .sourceKind = kind};
}

// Drives the VibeDnaService singleton against a fresh in-memory store. Tests seed the store, load
// it through init(), then read results from three places: the service's getters, the stored keys,
// and `posted`, which collects what the sync observer receives.
class VibeDnaTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = &test_util::freshState();
        AuthService::suppressCloudSync = false;
        // The observer is static and captures this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        AuthService::dnaSyncObserver = [this](int64_t seconds, const QString& counts) {
            posted.append({seconds, counts});
        };
        // Reads `playing` on each call, so a test can pause and resume in the middle by flipping
        // the field.
        dna().isPlaying = [this] { return playing; };
    }
    void TearDown() override {
        AuthService::dnaSyncObserver = nullptr;
        AuthService::suppressCloudSync = false;
        // The singleton outlives each fixture. Without this reset, counts and the initialised
        // state would leak into the next test, and playsBeforeInitCountInMemoryOnly needs a
        // service that has not been initialised.
        dna().resetForTest();
    }
    static VibeDnaService& dna() { return VibeDnaService::instance(); }
    /// Starts the service with @p seconds of listening stored.
    void startWith(int64_t seconds) {
        EXPECT_TRUE(prefs->setInt(QStringLiteral("vibe_total_seconds"), seconds));
        run(dna().init());
    }

    MemoryPreferencesStore* prefs = nullptr;
    bool playing = true;
    QList<QPair<int64_t, QString>> posted;
};

} // namespace

TEST_F(VibeDnaTest, tierAndProgressAtTheBoundaries) {
    struct Case {
        int64_t seconds;
        int level;
        double progress;
        int percent;
    };
    // Only whole minutes count: 199 * 60 + 59 s is 199 minutes, and 199 / 200 gives 0.995. The
    // percentage is cut, not rounded, so 99.5 becomes 99.
    const Case cases[] = {
        {0, 1, 0.0, 0},
        {59, 1, 0.0, 0},               // 59 s are 0 minutes
        {199 * 60 + 59, 1, 0.995, 99}, // 0.995 shows 99, never 100
        {200 * 60, 2, 0.0, 0},         // a new level starts at zero
        {512 * 60 + 30, 3, 0.56, 56},  //
        {999 * 60 + 59, 5, 0.995, 99}, //
        {1000 * 60, 6, 1.0, 100},      // the top level is always full
        {5'000'000 * 60, 6, 1.0, 100}, // far past the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // All cases run on the same singleton with no teardown between them, so init() must
        // replace the total left by the previous case.
        startWith(c.seconds);
        EXPECT_EQ(dna().getCurrentTier().level, c.level);
        // Levels start at 1 and the table at index 0, hence the minus one.
        EXPECT_EQ(dna().getCurrentTier(), VibeDnaService::tiers()[c.level - 1]);
        EXPECT_NEAR(dna().getProgressToNextLevel(), c.progress, 1e-9);
        EXPECT_EQ(dna().progressPercent(), c.percent);
    }
}

TEST_F(VibeDnaTest, playsCountPerKindAndTitleAndTheTopListIsOrdered) {
    run(dna().init());
    EXPECT_TRUE(dna().getTopSongs().isEmpty());

    // Same title, other kind: its own key; same kind and title, other artist: the same key.
    run(dna().recordPlay(song(QStringLiteral("Jazz FM"), SongSourceKind::radio)));
    run(dna().recordPlay(song(QStringLiteral("Jazz FM"), SongSourceKind::radio, QStringLiteral("Other"))));
    run(dna().recordPlay(song(QStringLiteral("Jazz FM"))));
    run(dna().recordPlay(song(QStringLiteral("Talk"), SongSourceKind::podcast)));
    const QList<QPair<QString, int64_t>> expected{{QStringLiteral("Radio · Jazz FM"), 2},
                                                  {QStringLiteral("Jazz FM"), 1},
                                                  {QStringLiteral("Podcast · Talk"), 1}};
    EXPECT_EQ(dna().playCounts(), expected);
    // Compares the exact text, so key order matters: keys stay in the order of first play, not
    // alphabetical, which would put "Jazz FM" first.
    EXPECT_EQ(prefs->getString(QStringLiteral("vibe_play_counts")),
              QStringLiteral(R"({"Radio · Jazz FM":2,"Jazz FM":1,"Podcast · Talk":1})"));
    // One post per play, including the repeated one.
    ASSERT_EQ(posted.size(), 4);
    EXPECT_EQ(posted.last().second, *prefs->getString(QStringLiteral("vibe_play_counts")));

    // A = 5, B = 9, C = 1, D = 7: B, D, A.
    EXPECT_TRUE(
        prefs->setString(QStringLiteral("vibe_play_counts"), QStringLiteral(R"({"A":5,"B":9,"C":1,"D":7})")));
    run(dna().reloadFromPrefs());
    const QList<QPair<QString, int64_t>> top{
        {QStringLiteral("B"), 9}, {QStringLiteral("D"), 7}, {QStringLiteral("A"), 5}};
    EXPECT_EQ(dna().getTopSongs(), top);
    EXPECT_EQ(dna().topSongsForView().size(), 3);
}

TEST_F(VibeDnaTest, damagedCountsStartEmptyAndAreReplacedByTheNextPlay) {
    // In turn: text that does not parse, a root that is not an object, a count that is a string,
    // and a count that is not whole.
    for (const char* stored : {"not json", "[1,2]", R"({"A":"x"})", R"({"A":1.5})"}) {
        SCOPED_TRACE(stored);
        EXPECT_TRUE(prefs->setString(QStringLiteral("vibe_play_counts"), QString::fromUtf8(stored)));
        run(dna().init());
        EXPECT_TRUE(dna().playCounts().isEmpty());
    }
    run(dna().recordPlay(song(QStringLiteral("A"))));
    EXPECT_EQ(prefs->getString(QStringLiteral("vibe_play_counts")), QStringLiteral(R"({"A":1})"));
}

TEST_F(VibeDnaTest, aFailedWriteReachesTheCallerWithoutARevision) {
    run(dna().init());
    // Attached after init(), so only signals from the failed play could be counted.
    QSignalSpy revisions(&dna(), &VibeDnaService::revisionChanged);
    prefs->failWrites = true;
    EXPECT_ANY_THROW(run(dna().recordPlay(song(QStringLiteral("A")))));
    EXPECT_EQ(revisions.count(), 0);
}

TEST_F(VibeDnaTest, playsBeforeInitCountInMemoryOnly) {
    run(dna().recordPlay(song(QStringLiteral("A"))));
    EXPECT_EQ(dna().playCounts().size(), 1);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("vibe_play_counts")));
}

TEST_F(VibeDnaTest, theClockCountsPlayingSecondsAndSavesEveryFifth) {
    // Starting at 3 shows that saves follow the total, not the number of ticks. Twelve ticks pass
    // 5, 10 and 15, three saves; saving on every fifth tick would give only two, at 8 and 13.
    startWith(3);
    EXPECT_TRUE(dna().clockRunning());
    QSignalSpy revisions(&dna(), &VibeDnaService::revisionChanged);

    playing = false;
    // Four counted ticks would reach 7 and pass the save point at 5, so a pause that failed to
    // hold would show.
    for (int i = 0; i < 4; ++i)
        dna()._tick();
    EXPECT_EQ(dna().totalSeconds(), 3); // paused: nothing counts

    playing = true;
    AuthService::suppressCloudSync = true;
    dna()._tick();
    EXPECT_EQ(dna().totalSeconds(), 3); // a server restore is being applied
    AuthService::suppressCloudSync = false;

    for (int i = 0; i < 12; ++i)
        dna()._tick();
    EXPECT_EQ(dna().totalSeconds(), 15);
    // Two multiples of five passed (5 and 10, then 15): each stored, posted and shown.
    EXPECT_EQ(revisions.count(), 3);
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted[0].first, 5);
    EXPECT_EQ(posted[2].first, 15);
    EXPECT_EQ(prefs->getInt(QStringLiteral("vibe_total_seconds")), 15);
    // The total is now 16, while the store keeps 15 until 20 is reached.
    dna()._tick();
    EXPECT_EQ(prefs->getInt(QStringLiteral("vibe_total_seconds")), 15); // lags by at most four seconds
}

TEST_F(VibeDnaTest, theTimerDrivesTheClock) {
    run(dna().init());
    QSignalSpy revisions(&dna(), &VibeDnaService::revisionChanged);
    // Five ticks of a one-second timer: the spy's wait is the synchronisation, not a sleep.
    ASSERT_TRUE(revisions.wait(8000));
    EXPECT_EQ(dna().totalSeconds(), 5);
}

TEST_F(VibeDnaTest, resetForgetsEverything) {
    // 1000 minutes is the top level, so falling back to level 1 proves the total in memory was
    // cleared along with the stored keys.
    startWith(1000 * 60);
    run(dna().recordPlay(song(QStringLiteral("A"))));
    const int before = dna().revision();
    run(dna().resetVibeDna());
    EXPECT_GT(dna().revision(), before);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("vibe_total_seconds")));
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("vibe_play_counts")));
    EXPECT_EQ(dna().getCurrentTier().level, 1);
    EXPECT_TRUE(dna().getTopSongs().isEmpty());
}
