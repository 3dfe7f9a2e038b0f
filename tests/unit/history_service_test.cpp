// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/json.h"
#include "platform/platform.h"
#include "services/history_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// These tests record plays through the shared HistoryService and check the outcome both through
// its own answers and in the preference store behind it. Ids sit in recently_played with the
// newest first, while totals sit in play_counts as a JSON object keyed by id. SetUp takes the
// store from freshState before each test, play() waits for one record to finish, and recent()
// reads the stored list back.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { prefs = &test_util::freshState(); }
    // A missing key reads as an empty list here, so a test that must tell the two apart asks
    // containsKey instead.
    QStringList recent() const {
        return prefs->getStringList(QStringLiteral("recently_played")).value_or(QStringList{});
    }
    void play(int64_t id) { test_util::run(history().recordPlay(id)); }
    static HistoryService& history() { return HistoryService::instance(); }
    static Song song(int64_t id) {
        return Song{.id = id,
                    .title = QStringLiteral("s%1").arg(id),
                    .artist = QString(),
                    .data = QStringLiteral("/m/%1.mp3").arg(id)};
    }
    MemoryPreferencesStore* prefs = nullptr;
};

} // namespace

TEST_F(HistoryTest, replaysMoveToTheFrontAndCount) {
    play(1);
    play(2);
    play(1);
    EXPECT_EQ(recent(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(history().playCount(1), 2);
    play(2);
    play(2);
    EXPECT_EQ(recent(), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(history().playCount(2), 3);
    // The plays were 1, 2, 1, 2, 2, which makes two for id 1 and three for id 2.
    EXPECT_EQ(*prefs->getString(QStringLiteral("play_counts")), QStringLiteral(R"({"1":2,"2":3})"));
}

TEST_F(HistoryTest, listKeepsTheHundredMostRecentButCountsStay) {
    // One play more than the list holds: id 1 drops off the end, yet its total of 1 remains.
    for (int i = 1; i <= 101; ++i)
        play(i);
    ASSERT_EQ(recent().size(), 100);
    EXPECT_EQ(recent().first(), QStringLiteral("101"));
    EXPECT_FALSE(recent().contains(QStringLiteral("1")));
    EXPECT_EQ(history().playCount(1), 1);
}

TEST_F(HistoryTest, damagedCountsFailTheCountButKeepTheList) {
    const char* damaged[] = {"not json", "[1,2]", R"({"5":"many"})"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(prefs->setString(QStringLiteral("play_counts"), QString::fromUtf8(text)));
        // The list is already updated when the count fails, and the damaged text is left as it was
        // rather than replaced.
        EXPECT_THROW(play(5), FormatException);
        EXPECT_EQ(recent().first(), QStringLiteral("5"));
        EXPECT_EQ(*prefs->getString(QStringLiteral("play_counts")), QString::fromUtf8(text));
    }
    // A fractional count is cut to 2 and then raised to 3; rounding would have given 4.
    EXPECT_TRUE(prefs->setString(QStringLiteral("play_counts"), QStringLiteral(R"({"5":2.9})")));
    play(5);
    EXPECT_EQ(*prefs->getString(QStringLiteral("play_counts")), QStringLiteral(R"({"5":3})"));
}

TEST_F(HistoryTest, listingFollowsTheGivenSongsAndClearingEmptiesBoth) {
    play(3);
    play(7);
    play(9);
    EXPECT_TRUE(test_util::run(history().getRecentlyPlayed({})).isEmpty());
    Song later = song(3);
    later.title = QStringLiteral("later");
    // The stored order is 9, 7, 3. Id 7 has no song in the argument and is left out.
    const QList<Song> found = test_util::run(history().getRecentlyPlayed({song(3), song(9), later}));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].id, 9);
    EXPECT_EQ(found[1].title, QStringLiteral("later")) << "a later song with the same id wins";

    test_util::run(history().clearHistory());
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("recently_played")));
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("play_counts")));
    play(7);
    EXPECT_EQ(recent(), QStringList{QStringLiteral("7")});
    EXPECT_EQ(history().playCount(7), 1);
}

TEST_F(HistoryTest, overlappingRecordsLoseNothing) {
    // Started without waiting, as the audio handler does.
    for (int i = 0; i < 50; ++i)
        history().recordPlay(i % 5);
    // Fifty plays spread over five ids give ten each.
    EXPECT_EQ(recent().size(), 5);
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(history().playCount(id), 10);
}
