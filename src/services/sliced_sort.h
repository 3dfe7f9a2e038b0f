// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sorting large lists on the event loop: a stable sort done in pieces with a pause between them, and
// the permutation it finds applied in place.

#include <QCoroTask>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace sliced_sort {

/// Sorts [@p first, @p last) stably by @p less: runs of @p run elements are sorted, then merged in
/// widening pairs, and @p pause is awaited after each run and each merge (a coroutine that gives the
/// event loop a turn when the time slice is used up, or returns at once).
template <typename Iterator, typename Less, typename Pause>
QCoro::Task<> stableSort(Iterator first, Iterator last, Less less, Pause pause, size_t run = 2048) {
    const size_t n = size_t(last - first);
    for (size_t i = 0; i < n; i += run) {
        std::stable_sort(first + i, first + std::min(i + run, n), less);
        co_await pause();
    }
    for (size_t width = run; width < n; width *= 2) {
        for (size_t i = 0; i + width < n; i += 2 * width) {
            std::inplace_merge(first + i, first + i + width, first + std::min(i + 2 * width, n), less);
            co_await pause();
        }
    }
}

/// Puts @p items in the order @p from gives (the element at from[i] goes to place i), one cycle of the
/// permutation after another, rather than moving them into a second list as large as the first.
/// @p from must be a permutation of 0 .. n-1; it is used up.
template <typename T> void permuteInPlace(T* items, std::vector<size_t> from) {
    const size_t n = from.size();
    for (size_t start = 0; start < n; ++start) {
        if (from[start] == start)
            continue;
        T held = std::move(items[start]);
        size_t i = start;
        while (from[i] != start) {
            const size_t next = from[i];
            items[i] = std::move(items[next]);
            from[i] = i;
            i = next;
        }
        items[i] = std::move(held);
        from[i] = i;
    }
}

} // namespace sliced_sort
