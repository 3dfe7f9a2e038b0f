// SPDX-License-Identifier: GPL-3.0-or-later
// Where podcast episodes were left: what is remembered, what is forgotten, and how many.
#include "services/episode_resume_store.h"

#include "platform/platform.h"

#include "support/fresh_state.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

namespace {

// A duration of 0 is how these tests say that the feed gave no length. The "length unknown" case
// relies on it: with no engine length either, 45s is kept because no end can be worked out.
Song item(int64_t id, SongSourceKind kind = SongSourceKind::podcast, int64_t duration = 0) {
    return Song{.id = id,
                .title = QStringLiteral("t"),
                .artist = QStringLiteral("a"),
                .duration = duration,
                .data = QStringLiteral("http://h/x.mp3"),
                .sourceKind = kind};
}

class EpisodeResumeStoreTest : public ::testing::Test {
protected:
    void SetUp() override { test_util::freshState(); }
    EpisodeResumeStore& store = EpisodeResumeStore::instance();
};

} // namespace

TEST_F(EpisodeResumeStoreTest, remembersPastTheFirstHalfMinuteAndForgetsNearTheEnd) {
    const struct {
        const char* name;
        Song song;
        Ms position;
        std::optional<Ms> duration;
        std::optional<Ms> kept;
    } cases[] = {
        {"early", item(1), 30s, std::nullopt, std::nullopt},
        {"past half a minute", item(2), 31s, 600s, 31s},
        {"length unknown", item(3), 45s, std::nullopt, 45s},
        {"near the end", item(4), 571s, 600s, std::nullopt},
        {"the feed's length counts", item(5, SongSourceKind::podcast, 100000), 75s, std::nullopt,
         std::nullopt},
        {"the engine's length wins", item(6, SongSourceKind::podcast, 100000), 75s, 600s, 75s},
        {"a local song", item(7, SongSourceKind::local), 90s, 600s, std::nullopt},
        {"a station", item(8, SongSourceKind::radio), 90s, std::nullopt, std::nullopt},
    };
    // More than 30s must have been played, so 30s is dropped and 31s kept. Near the end counts
    // from the length: 571s of 600s leaves 29s and is forgotten, as is 75s of the feed's 100000
    // ms. An engine length of 600s overrides that feed length, so the same 75s is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.record(c.song, c.position, c.duration);
        EXPECT_EQ(store.positionFor(c.song.id), c.kept);
    }
    // Moving on from a kept place updates it; reaching the end forgets it.
    store.record(item(2), 200s, 600s);
    EXPECT_EQ(store.positionFor(2), 200s);
    store.record(item(2), 590s, 600s);
    EXPECT_FALSE(store.positionFor(2).has_value());
}

TEST_F(EpisodeResumeStoreTest, keepsTheNewestFiveHundred) {
    // Each position is just over a minute, so each is recorded and only the limit can remove it.
    // After 505 records, -1 to -5 are gone and -6 is the oldest.
    for (int64_t id = 1; id <= 505; ++id)
        store.record(item(-id), Ms(60000 + id), std::nullopt);
    // Touching an old one makes it new again.
    store.record(item(-6), 99s, std::nullopt);
    // Recording -6 again moved it to the newest end, which leaves -7 as the oldest. This 501st
    // entry therefore pushes out -7, while -6 and -8 stay.
    store.record(item(-506), 61s, std::nullopt);
    EXPECT_FALSE(store.positionFor(-7).has_value());
    EXPECT_FALSE(store.positionFor(-1).has_value());
    EXPECT_EQ(store.positionFor(-6), 99s);
    EXPECT_EQ(store.positionFor(-8), Ms(60008));
    EXPECT_EQ(store.positionFor(-505), Ms(60505));
    // The stored list has one entry per episode, so its size shows that the limit holds in the
    // preferences too and not just in lookups.
    EXPECT_EQ(
        Platform::instance().preferences().getStringList(QStringLiteral("podcast_resume_positions"))->size(),
        500);
}
