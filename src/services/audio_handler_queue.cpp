// SPDX-License-Identifier: GPL-3.0-or-later
// The handler's queue as the user edits it: the songs to come in play order, inserted, appended,
// moved, removed and cleared. Which song follows the current one stays decided in one place
// (_resolveNextIndex); these edits only rearrange what it reads.
#include "services/audio_handler.h"

#include "services/tag_service.h"

#include <algorithm>

// Turns the positions the user sees, counted from the song after the current one, into indexes in
// _queue. They come from the rest of _shuffleOrder when shuffle has an order as long as the queue,
// and otherwise from the songs behind _currentIndex. The edits check positions against that list
// and change _queue, _shuffleOrder or both, so that the order still names each queue index once.
// They finish with _publishEditedQueue, while adding to an empty queue goes through setQueue
// instead.
QList<int> KorvaneAudioHandler::upcomingIndices() const {
    QList<int> out;
    if (_queue.isEmpty())
        return out;
    if (_shuffleEnabled && _queue.size() > 1 && _shuffleOrder.size() == _queue.size()) {
        out = _shuffleOrder.mid(_shufflePosition + 1);
        return out;
    }
    for (int i = _currentIndex + 1; i < _queue.size(); ++i)
        out.append(i);
    return out;
}

// Songs without a playable source are dropped silently, so the result can be empty even when the
// input was not; callers test for that before they touch the queue.
QList<Song> KorvaneAudioHandler::_playableWithTags(const QList<Song>& songs) {
    QList<Song> playable;
    for (const Song& song : songs)
        if (song.hasPlayableSource())
            playable.append(song);
    TagService::instance().apply(playable);
    return playable;
}

// Call this once per edit, after _queue, _currentIndex and _shuffleOrder agree again.
void KorvaneAudioHandler::_publishEditedQueue() {
    QList<MediaItem> items;
    items.reserve(_queue.size());
    for (const Song& song : std::as_const(_queue))
        items << _mediaItemFor(song);
    publishQueue(items);
    // The song queued ahead for a gapless start may no longer be the one that follows.
    _queueGaplessNext();
    _broadcastState();
    Q_EMIT queueChanged();
}

QCoro::Task<> KorvaneAudioHandler::insertNext(QList<Song> songs) {
    QList<Song> added = _playableWithTags(songs);
    if (added.isEmpty())
        co_return;
    if (_queue.isEmpty()) {
        co_await setQueue(std::move(added), 0, std::nullopt, PlayCount::whenPlayed);
        co_return;
    }
    // The new songs keep their own order: with _currentIndex 2, two songs land at 3 and 4.
    const int at = _currentIndex + 1;
    const int n = int(added.size());
    for (int i = 0; i < n; ++i)
        _queue.insert(at + i, added[i]);
    // _queue has already grown by n here, so the order's old length plus n must match it; an order
    // that was out of step is left alone.
    if (_shuffleEnabled && _shuffleOrder.size() + n == _queue.size()) {
        // Indexes at or past the gap shift before the new ones go in. With order [2,0,3,1],
        // position 0, at 3 and n 2, this gives [2,0,5,1], then [2,3,4,0,5,1].
        for (int& index : _shuffleOrder)
            if (index >= at)
                index += n;
        for (int i = 0; i < n; ++i)
            _shuffleOrder.insert(_shufflePosition + 1 + i, at + i);
    }
    _publishEditedQueue();
}

QCoro::Task<> KorvaneAudioHandler::appendToQueue(QList<Song> songs) {
    QList<Song> added = _playableWithTags(songs);
    if (added.isEmpty())
        co_return;
    if (_queue.isEmpty()) {
        co_await setQueue(std::move(added), 0, std::nullopt, PlayCount::whenPlayed);
        co_return;
    }
    const int first = int(_queue.size());
    _queue.append(added);
    // New indexes join the end of the order unshuffled, so appended songs play last in shuffle
    // too.
    if (_shuffleEnabled && _shuffleOrder.size() == first) {
        for (int i = first; i < _queue.size(); ++i)
            _shuffleOrder.append(i);
    }
    _publishEditedQueue();
}

bool KorvaneAudioHandler::moveUpcoming(int from, int to) {
    const QList<int> upcoming = upcomingIndices();
    const int n = int(upcoming.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    if (from == to)
        return true;
    // Under shuffle only the play order moves and _queue keeps its layout. Either way both places
    // lie after the current song, so _currentIndex and _shufflePosition stay valid.
    if (_shuffleEnabled && _shuffleOrder.size() == _queue.size() && _queue.size() > 1) {
        _shuffleOrder.move(_shufflePosition + 1 + from, _shufflePosition + 1 + to);
    } else {
        _queue.move(_currentIndex + 1 + from, _currentIndex + 1 + to);
    }
    _publishEditedQueue();
    return true;
}

// Expects an index from upcomingIndices, not the current song's. Removing index 0 from order
// [2,0,3,1] leaves [2,3,1], renumbered to [1,2,0].
void KorvaneAudioHandler::_removeQueueIndex(int index) {
    _queue.removeAt(index);
    // Under shuffle a song still to come can sit before the current one in _queue.
    if (index < _currentIndex)
        --_currentIndex;
    const qsizetype at = _shuffleOrder.indexOf(index);
    if (at >= 0) {
        _shuffleOrder.removeAt(at);
        if (at < _shufflePosition)
            --_shufflePosition;
        for (int& other : _shuffleOrder)
            if (other > index)
                --other;
    }
}

bool KorvaneAudioHandler::removeUpcoming(int position) {
    const QList<int> upcoming = upcomingIndices();
    if (position < 0 || position >= upcoming.size())
        return false;
    _removeQueueIndex(upcoming[position]);
    _publishEditedQueue();
    return true;
}

void KorvaneAudioHandler::clearUpcoming() {
    QList<int> upcoming = upcomingIndices();
    if (upcoming.isEmpty())
        return;
    // From the back, so the indexes still to take out keep their places.
    std::sort(upcoming.begin(), upcoming.end(), std::greater<>());
    for (int index : std::as_const(upcoming))
        _removeQueueIndex(index);
    _publishEditedQueue();
}

QCoro::Task<> KorvaneAudioHandler::playUpcoming(int position) {
    const QList<int> upcoming = upcomingIndices();
    if (position < 0 || position >= upcoming.size())
        co_return;
    co_await _playIndexReportingFailure(upcoming[position]);
}

void KorvaneAudioHandler::restoreShuffleOrder(const QList<int>& order, int position) {
    if (!_shuffleEnabled || order.size() != _queue.size() || position < 0 || position >= order.size() ||
        order[position] != _currentIndex)
        return;
    // Sorted, a valid order reads 0, 1, 2 and so on; [0,2,2] fails at the second entry, which
    // rules out duplicates and indexes out of range.
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i)
            return;
    _shuffleOrder = order;
    _shufflePosition = position;
    Q_EMIT queueChanged();
}
