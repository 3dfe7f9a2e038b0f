// SPDX-License-Identifier: GPL-3.0-or-later
// The handler's playback modes and track advance: shuffle and repeat (stored, mutually exclusive), the
// user's next and previous, and the automatic advance when a song ends.
#include "services/audio_handler.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/loudness_service.h"

#include <algorithm>
#include <cmath>
#include <exception>

// Decides which queue entry plays next and keeps shuffle and repeat from being on together. A mode
// change goes through the two flag setters, which signal only real changes, and then reaches the
// engine's loop mode, the preferences and the published state. Skips and the end of a song ask the
// resolve methods for an index and pass it to _playIndex. With shuffle on, those methods walk
// _shuffleOrder, a permutation of the queue indexes, with _shufflePosition as cursor, so resolving
// an index changes state and belongs to an actual step, not to a preview.
void KorvaneAudioHandler::_setShuffleFlag(bool enabled) {
    if (_shuffleEnabled == enabled)
        return;
    _shuffleEnabled = enabled;
    Q_EMIT shuffleEnabledChanged();
}

void KorvaneAudioHandler::_setRepeatFlag(TembroRepeatMode mode) {
    if (_repeatMode == mode)
        return;
    _repeatMode = mode;
    Q_EMIT repeatModeChanged();
}

QCoro::Task<> KorvaneAudioHandler::_restorePlaybackModes() {
    try {
        PreferencesStore& prefs = Platform::instance().preferences();
        const bool shuffle = prefs.getBool(pref_keys::shuffleEnabled).value_or(false);
        const int64_t stored = prefs.getInt(pref_keys::repeatMode).value_or(0);
        const int index = int(std::clamp<int64_t>(stored, 0, 2));
        _setShuffleFlag(shuffle);
        _setRepeatFlag(shuffle ? TembroRepeatMode::off : TembroRepeatMode(index));
        _applyNativeLoopMode();
    } catch (...) {
        debugLog(QStringLiteral("restore playback modes failed: ") + errorText(std::current_exception()));
    }
    Q_EMIT playbackModesRestored();
    co_return;
}

void KorvaneAudioHandler::_persistPlaybackModes() {
    try {
        PreferencesStore& prefs = Platform::instance().preferences();
        // Unsaved, the modes still hold for this run; only the next start begins with the defaults.
        (void)prefs.setBool(pref_keys::shuffleEnabled, _shuffleEnabled);
        (void)prefs.setInt(pref_keys::repeatMode, int64_t(_repeatMode));
    } catch (...) {
        // As above: the modes apply now all the same.
    }
}

void KorvaneAudioHandler::_applyNativeLoopMode() {
    try {
        _player->setLoopMode(_repeatMode == TembroRepeatMode::one ? LoopMode::one : LoopMode::off);
    } catch (...) {
        debugLog(QStringLiteral("setLoopMode failed: ") + errorText(std::current_exception()));
    }
    _queueGaplessNext();
}

bool KorvaneAudioHandler::albumPlaysInOrder() const {
    const std::optional<Song> current = currentSongOrNull();
    if (_shuffleEnabled || !current || current->album.value_or(QString()).trimmed().isEmpty())
        return false;
    for (const int i : {_currentIndex - 1, _currentIndex + 1})
        if (i >= 0 && i < _queue.size() && _queue[i].album == current->album)
            return true;
    return false;
}

void KorvaneAudioHandler::applySoundSettings() {
    _queueGaplessNext(); // reads the crossfade and applies ReplayGain too
}

void KorvaneAudioHandler::applyReplayGain() {
    GainChoice choice = GainChoice::off;
    double preamp = 0.0;
    bool limit = true;
    try {
        PreferencesStore& prefs = Platform::instance().preferences();
        choice = GainChoice(std::clamp<int64_t>(prefs.getInt(pref_keys::replayGainMode).value_or(0), 0, 3));
        preamp = std::clamp(prefs.getDouble(pref_keys::replayGainPreamp).value_or(0.0), -15.0, 15.0);
        limit = prefs.getBool(pref_keys::replayGainLimiter).value_or(true);
    } catch (...) {
        debugLog(QStringLiteral("ReplayGain settings unreadable: ") + errorText(std::current_exception()));
    }
    ReplayGainMode mode = ReplayGainMode::off;
    switch (choice) {
    case GainChoice::off:
        break;
    case GainChoice::track:
        mode = ReplayGainMode::track;
        break;
    case GainChoice::album:
        mode = ReplayGainMode::album;
        break;
    case GainChoice::automatic:
        mode = albumPlaysInOrder() ? ReplayGainMode::album : ReplayGainMode::track;
        break;
    }
    _player->setReplayGain(mode, std::isfinite(preamp) ? preamp : 0.0, limit);
    // A local file without gain tags plays at its measured loudness, once measured (and while measuring
    // is on: turning it off brings back the songs' own levels).
    double untagged = 0.0;
    if (mode != ReplayGainMode::off && _player->uri().isLocalFile()) {
        LoudnessService& loudness = LoudnessService::instance();
        if (loudness.enabled())
            untagged = loudness.gainFor(_player->uri().toLocalFile()).value_or(0.0);
    }
    _player->setUntaggedGain(untagged);
}

std::optional<int> KorvaneAudioHandler::upcomingIndex() const {
    if (_queue.isEmpty())
        return std::nullopt;
    if (_repeatMode == TembroRepeatMode::one)
        return _currentIndex;
    if (_queue.size() > 1) {
        if (_shuffleEnabled) {
            if (_shuffleOrder.size() == _queue.size() && _shufflePosition + 1 < _shuffleOrder.size())
                return _shuffleOrder[_shufflePosition + 1];
            return std::nullopt; // the next pass is drawn when it begins
        }
        if (_currentIndex + 1 < _queue.size())
            return _currentIndex + 1;
    }
    if (_repeatMode == TembroRepeatMode::all)
        return 0;
    return std::nullopt;
}

void KorvaneAudioHandler::_queueGaplessNext() {
    QUrl next;
    const std::optional<int> index = upcomingIndex();
    const std::optional<Song> current = currentSongOrNull();
    // Only from one local file to another: streams and episodes keep their own loads (headers,
    // resume positions, reconnects), and repeat one is the engine's own loop.
    if (index && current && _repeatMode != TembroRepeatMode::one &&
        current->sourceKind == SongSourceKind::local && _player->uri().isLocalFile() &&
        _player->processingState() != ProcessingState::idle) {
        const Song& song = _queue[*index];
        const QList<QUrl> candidates = _candidateUris(song);
        if (song.sourceKind == SongSourceKind::local && !candidates.isEmpty()) {
            const AudioSource source = _sourceFromUri(candidates.first(), MediaItem{});
            if (source.uri.isLocalFile())
                next = source.uri;
        }
    }
    _gaplessIndex = next.isEmpty() ? std::nullopt : index;
    int64_t crossfade = 0;
    try {
        crossfade = std::clamp<int64_t>(
            Platform::instance().preferences().getInt(pref_keys::crossfadeSeconds).value_or(0), 0, 10);
    } catch (...) {
        // Unreadable: no crossfade, the songs still follow each other without a gap.
    }
    _player->setCrossfade(Ms(crossfade * 1000));
    _player->setNextUri(next);
    // Every change that decides what follows may also decide between album and track gain.
    applyReplayGain();
}

void KorvaneAudioHandler::_onGaplessAdvance() {
    if (!_gaplessIndex || *_gaplessIndex < 0 || *_gaplessIndex >= _queue.size())
        return;
    const int index = *_gaplessIndex;
    _gaplessIndex.reset();
    // The same step the advance at the end of a song takes (it moves the shuffle position on).
    if (_resolveNextIndex(true) != index && _shuffleEnabled) {
        const int pos = _shuffleOrder.indexOf(index);
        if (pos >= 0)
            _shufflePosition = pos;
    }
    _setCurrentIndex(index);
    _countWhenPlayed.reset();
    // The engine's index notice that follows records the play and publishes the song, also when the
    // same song follows itself.
    _lastIndexEventSongId.reset();
    _queueGaplessNext();
}

QCoro::Task<> KorvaneAudioHandler::setShuffleEnabled(bool enabled) {
    _setShuffleFlag(enabled);
    if (enabled) {
        _setRepeatFlag(TembroRepeatMode::off);
        _buildShuffleOrder();
    } else {
        _shuffleOrder.clear();
        _shufflePosition = 0;
    }
    _applyNativeLoopMode();
    _persistPlaybackModes();
    _broadcastState();
    Q_EMIT queueChanged();
    co_return;
}

QCoro::Task<> KorvaneAudioHandler::toggleShuffle() {
    co_await setShuffleEnabled(!_shuffleEnabled);
}

QCoro::Task<> KorvaneAudioHandler::applyRepeatMode(TembroRepeatMode mode) {
    _setRepeatFlag(mode);
    if (mode != TembroRepeatMode::off && _shuffleEnabled) {
        _setShuffleFlag(false);
        _shuffleOrder.clear();
        _shufflePosition = 0;
        Q_EMIT queueChanged();
    }
    _applyNativeLoopMode();
    _persistPlaybackModes();
    _broadcastState();
    co_return;
}

QCoro::Task<> KorvaneAudioHandler::cycleRepeatMode() {
    switch (_repeatMode) {
    case TembroRepeatMode::off:
        co_await applyRepeatMode(TembroRepeatMode::all);
        break;
    case TembroRepeatMode::all:
        co_await applyRepeatMode(TembroRepeatMode::one);
        break;
    case TembroRepeatMode::one:
        co_await applyRepeatMode(TembroRepeatMode::off);
        break;
    }
}

// The media session speaks its own repeat and shuffle modes.

QCoro::Task<> KorvaneAudioHandler::setRepeatMode(AudioServiceRepeatMode mode) {
    switch (mode) {
    case AudioServiceRepeatMode::none:
        co_await applyRepeatMode(TembroRepeatMode::off);
        break;
    case AudioServiceRepeatMode::one:
        co_await applyRepeatMode(TembroRepeatMode::one);
        break;
    case AudioServiceRepeatMode::all:
    // The player knows no groups, so repeating a group means repeating the whole queue.
    case AudioServiceRepeatMode::group:
        co_await applyRepeatMode(TembroRepeatMode::all);
        break;
    }
}

QCoro::Task<> KorvaneAudioHandler::setShuffleMode(AudioServiceShuffleMode mode) {
    co_await setShuffleEnabled(mode != AudioServiceShuffleMode::none);
}

void KorvaneAudioHandler::_buildShuffleOrder() {
    const int n = int(_queue.size());
    _shuffleOrder.clear();
    if (n > 1) {
        for (int i = 0; i < n; ++i)
            _shuffleOrder << i;
        std::shuffle(_shuffleOrder.begin(), _shuffleOrder.end(), _random);
        const int at = _shuffleOrder.indexOf(_currentIndex);
        // The current song moves to the front so that the pass does not come back to it halfway.
        // With index 2 current, 3 0 2 1 becomes 2 3 0 1. At 0 it is already in place, and -1 means
        // the index is not in the order.
        if (at > 0) {
            _shuffleOrder.removeAt(at);
            _shuffleOrder.insert(0, _currentIndex);
        }
    } else if (n == 1) {
        _shuffleOrder << 0;
    }
    _shufflePosition = 0;
}

void KorvaneAudioHandler::_syncShuffleOrder(bool sameQueue) {
    if (!_shuffleEnabled) {
        _shuffleOrder.clear();
        _shufflePosition = 0;
        return;
    }
    // For an unchanged queue the running order is kept and only the cursor moves to the current
    // song, so choosing a song from the same list does not restart the pass. Another queue, or an
    // order of the wrong size, gets a new one.
    if (sameQueue && _shuffleOrder.size() == _queue.size()) {
        const int pos = _shuffleOrder.indexOf(_currentIndex);
        if (pos >= 0)
            _shufflePosition = pos;
        return;
    }
    _buildShuffleOrder();
}

void KorvaneAudioHandler::_reshuffleForNextPass() {
    const int n = int(_queue.size());
    QList<int> order;
    for (int i = 0; i < n; ++i)
        order << i;
    std::shuffle(order.begin(), order.end(), _random);
    // Keeps the song that just played from opening the new pass. With four songs, current 2 and
    // the order 2 0 3 1, pick yields 0 to 2; a 1 swaps slots 0 and 2, giving 3 0 2 1. A single
    // song has nothing to swap with.
    if (n > 1 && order.first() == _currentIndex) {
        std::uniform_int_distribution<int> pick(0, n - 2);
        std::swap(order[0], order[1 + pick(_random)]);
    }
    _shuffleOrder = order;
    _shufflePosition = 0;
}

// The next index for a user's skip or, with automatic set, for a song that ended. Shuffle with
// more than one song always yields an index, since a finished pass is followed by a new one.
std::optional<int> KorvaneAudioHandler::_resolveNextIndex(bool automatic) {
    if (_queue.isEmpty())
        return std::nullopt;
    if (_queue.size() > 1) {
        if (_shuffleEnabled) {
            if (_shuffleOrder.size() != _queue.size())
                _buildShuffleOrder();
            if (_shufflePosition + 1 < _shuffleOrder.size())
                ++_shufflePosition;
            else
                _reshuffleForNextPass();
            return _shuffleOrder[_shufflePosition];
        }
        if (_currentIndex + 1 < _queue.size())
            return _currentIndex + 1;
    }
    // Reached at the end of an unshuffled queue or with a single song. A skip wraps to the first
    // song whatever the repeat mode; the automatic advance does so only while repeating and
    // otherwise gets no index, which ends playback.
    if (!automatic || _repeatMode != TembroRepeatMode::off)
        return 0;
    return std::nullopt;
}

std::optional<int> KorvaneAudioHandler::_resolvePreviousIndex() {
    if (_queue.isEmpty())
        return std::nullopt;
    // A single song also takes this path, where 0 - 1 wraps back to 0.
    if (!_shuffleEnabled || _queue.size() == 1) {
        const int previous = _currentIndex - 1;
        return previous < 0 ? int(_queue.size()) - 1 : previous;
    }
    if (_shuffleOrder.size() != _queue.size())
        _buildShuffleOrder();
    // Steps back through the current pass only. From position 0 it wraps to the end of the same
    // order, because the order of an earlier pass is not kept.
    _shufflePosition = _shufflePosition - 1 < 0 ? int(_shuffleOrder.size()) - 1 : _shufflePosition - 1;
    return _shuffleOrder[_shufflePosition];
}

QCoro::Task<> KorvaneAudioHandler::skipToNext() {
    if (_queue.isEmpty())
        co_return;
    if (const auto next = _resolveNextIndex(false))
        co_await _playIndexReportingFailure(*next);
}

QCoro::Task<> KorvaneAudioHandler::skipToPrevious() {
    if (_queue.isEmpty())
        co_return;
    // (This computer's paused position says nothing about what the remote side plays.)
    if (_player->position() > Ms(3000) && !remoteTakesTransport()) {
        co_await _player->seek(Ms(0));
        co_await play();
        co_return;
    }
    if (const auto previous = _resolvePreviousIndex())
        co_await _playIndexReportingFailure(*previous);
}

QCoro::Task<> KorvaneAudioHandler::_playIndexReportingFailure(int index) {
    std::exception_ptr failure;
    try {
        co_await _playIndex(index);
    } catch (const AudioLoadInterrupted&) {
        throw; // a newer request took over: nothing failed
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The queue stays where the user went: the next skip goes on from the song that failed.
    if (const auto song = currentSongOrNull())
        Q_EMIT songFailed(*song, errorText(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<KorvaneAudioHandler::AdvanceAttempt> KorvaneAudioHandler::_tryPlayIndex(int index) {
    RequestTicket own;
    std::exception_ptr failure;
    bool interrupted = false;
    try {
        co_await _playIndex(index, &own);
    } catch (const AudioLoadInterrupted&) {
        interrupted = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Our own load is no longer the latest request when the user asked for something newer (or
    // stopped), and the advance gives up without a word.
    if (interrupted || !own)
        co_return AdvanceAttempt::superseded;
    if (!failure)
        co_return AdvanceAttempt::played;
    debugLog(QStringLiteral("advance to index ") + QString::number(index) + QStringLiteral(" failed: ") +
             errorText(failure));
    co_return AdvanceAttempt::failed;
}

QCoro::Task<> KorvaneAudioHandler::_handleTrackCompleted() {
    if (_isHandlingCompletion || _queue.isEmpty())
        co_return;
    if (const auto song = currentSongOrNull(); song && song->sourceKind == SongSourceKind::radio)
        co_return; // a live stream that ends does not move the queue on
    co_await _advance(false);
}

bool KorvaneAudioHandler::_isLiveSong(const Song& song) const {
    return song.sourceKind == SongSourceKind::radio || _player->isLive();
}

QCoro::Task<> KorvaneAudioHandler::_handlePlaybackFailure(QString error) {
    const std::optional<Song> song = currentSongOrNull();
    if (!song)
        co_return;
    if (_isLiveSong(*song)) {
        co_await _reconnectLiveStream(*song, error);
        co_return;
    }
    // Told like a song that could not be loaded, and passed over like one: the queue plays on.
    debugLog(QStringLiteral("Playback failed (") + song->title + QStringLiteral("): ") + error);
    Q_EMIT songFailed(*song, error);
    co_await _advance(true);
}

QCoro::Task<> KorvaneAudioHandler::_reconnectLiveStream(Song song, QString error) {
    const RequestTicket ticket = _playRequest.next();
    Q_EMIT streamInterrupted(song);
    Ms wait = reconnectPause;
    for (int attempt = 1; attempt <= kReconnectAttempts; ++attempt, wait *= 2) {
        co_await _settle(wait);
        // The user's next action wins: another song, a pause, a stop, or a play that reloaded it.
        if (!ticket || _player->processingState() != ProcessingState::idle) {
            debugLog(QStringLiteral("Reconnect to ") + song.title +
                     QStringLiteral(" given up: the user asked for something else"));
            co_return;
        }
        debugLog(QStringLiteral("Reconnecting to ") + song.title + QStringLiteral(" (attempt ") +
                 QString::number(attempt) + QStringLiteral(")"));
        bool interrupted = false;
        bool loaded = false;
        try {
            co_await _setSourceTryingFallbacks(song);
            loaded = true;
        } catch (const AudioLoadInterrupted&) {
            interrupted = true;
        } catch (...) {
            error = errorText(std::current_exception());
            debugLog(QStringLiteral("reconnect failed: ") + error);
        }
        if (interrupted || !ticket)
            co_return;
        if (loaded) {
            _player->setVolume(boostEngineVolume());
            co_await play();
            co_return;
        }
    }
    Q_EMIT songFailed(song, error);
}

QCoro::Task<> KorvaneAudioHandler::_advance(bool afterFailure) {
    if (_isHandlingCompletion || _queue.isEmpty())
        co_return;
    _isHandlingCompletion = true;

    std::exception_ptr failure;
    try {
        // A song that failed is not played again, even in repeat one: the queue moves past it.
        if (_repeatMode == TembroRepeatMode::one && !afterFailure) {
            co_await _player->seek(Ms(0));
            co_await play();
        } else {
            AdvanceAttempt outcome = AdvanceAttempt::failed;
            auto next = _resolveNextIndex(true);
            for (int attempts = 0; next && attempts < 3; ++attempts) {
                outcome = co_await _tryPlayIndex(*next);
                if (outcome != AdvanceAttempt::failed)
                    break;
                next = _resolveNextIndex(true);
            }
            if (outcome == AdvanceAttempt::failed) {
                // Nothing (more) to play: rest at the start of the song that ended.
                _player->pause();
                co_await _player->seek(Ms(0));
                _broadcastState();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    _isHandlingCompletion = false;
    if (failure)
        debugLog(QStringLiteral("auto-advance failed: ") + errorText(failure));
}
