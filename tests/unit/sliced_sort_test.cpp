// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/sliced_sort.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QCoroTimer>

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

using Item = std::pair<int, int>; // key, place in the input

bool byKey(const Item& a, const Item& b) {
    return a.first < b.first;
}

/// Few distinct keys, in no order, so that every run and every merge meets equal keys.
std::vector<Item> items(int n) {
    std::vector<Item> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(int((uint32_t(i) * 2654435761u) >> 28), i);
    return out;
}

} // namespace

// Run lengths that divide the input, leave a short last run, exceed it, and merge over many levels.
TEST(SlicedSort, MatchesStdStableSortForEveryRunLength) {
    for (const auto& [n, run] : std::vector<std::pair<int, size_t>>{
             {0, 4}, {1, 4}, {7, 1}, {64, 4}, {67, 4}, {100, 7}, {33, 64}, {1000, 3}}) {
        std::vector<Item> sorted = items(n);
        std::vector<Item> expected = sorted;
        std::stable_sort(expected.begin(), expected.end(), byKey);
        int pauses = 0;
        auto pause = [&pauses]() -> QCoro::Task<> {
            ++pauses;
            co_return;
        };
        QCoro::waitFor(sliced_sort::stableSort(sorted.begin(), sorted.end(), byKey, pause, run));
        EXPECT_EQ(sorted, expected) << n << " items in runs of " << run;
        // One pause after every run and after every merge: the event loop is never held for longer.
        const size_t runs = (size_t(n) + run - 1) / run;
        EXPECT_EQ(size_t(pauses), runs == 0 ? 0 : 2 * runs - 1) << n << " items in runs of " << run;
    }
}

TEST(SlicedSort, PausesThatSuspendLeaveTheOrderIntact) {
    std::vector<Item> sorted = items(500);
    std::vector<Item> expected = sorted;
    std::stable_sort(expected.begin(), expected.end(), byKey);
    int turns = 0;
    // A pause that really gives way, as the scan's does, lets the loop run between the pieces.
    auto pause = [&turns]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        ++turns;
    };
    QCoro::waitFor(sliced_sort::stableSort(sorted.begin(), sorted.end(), byKey, pause, 16));
    EXPECT_EQ(sorted, expected);
    EXPECT_GT(turns, 0);
}

TEST(SlicedSort, PermuteInPlaceFollowsEveryCycle) {
    // from[i] is where the element for place i comes from: the identity, one long cycle, several
    // cycles with fixed points between them, and a reversal (cycles of two).
    for (const std::vector<size_t>& from : std::vector<std::vector<size_t>>{
             {}, {0}, {0, 1, 2}, {1, 2, 3, 4, 0}, {2, 1, 0, 5, 3, 4, 6}, {5, 4, 3, 2, 1, 0}}) {
        std::vector<std::string> values;
        for (size_t i = 0; i < from.size(); ++i)
            values.push_back("v" + std::to_string(i));
        std::vector<std::string> expected;
        for (size_t f : from)
            expected.push_back(values[f]);
        sliced_sort::permuteInPlace(values.data(), from);
        EXPECT_EQ(values, expected);
    }
}
