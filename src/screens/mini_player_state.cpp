// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/mini_player_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "widgets/snack_bar_service.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Supplies the progress line and the playback error text, and carries out the swipe that clears
// the queue, with its undo. dismiss() copies queue, index, position and playing state before it
// stops anything, and the snack bar's action keeps those copies. _restoreDismissed() puts them
// back through the handler, provided the queue is still empty by then.
MiniPlayerState::MiniPlayerState(QObject* parent) : PlaybackViewState(parent) {
    connect(&PlayerService::instance(), &PlayerService::playbackErrorChanged, this,
            &MiniPlayerState::errorTextChanged);
}

QString MiniPlayerState::errorText() const {
    return PlayerService::instance().playbackError();
}

double MiniPlayerState::_progressValue(int64_t positionMs, std::optional<int64_t> engineDurationMs) {
    // With 30000 ms of 120000 the result is 0.25; without a duration, 400 ms gives 0.4.
    const double duration = engineDurationMs ? double(*engineDurationMs) : 1000.0;
    const double value = double(positionMs) / duration;
    // Position 0 over duration 0 is NaN, which std::clamp would hand back unchanged. A later
    // position over 0 is infinite and is clamped to 1.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

void MiniPlayerState::dismiss() {
    PlayerService& service = PlayerService::instance();
    Platform::instance().haptics().mediumImpact();
    if (!service.isAttached())
        return;
    KorvaneAudioHandler* handler = service.audioHandler();
    // What the swipe takes away, for the snack bar's Undo.
    const QList<Song> queue = handler->songQueue();
    const int index = handler->currentIndex();
    const AudioEngine& engine = handler->player();
    const std::optional<int64_t> position =
        engine.canSeek() ? std::optional<int64_t>(engine.position().count()) : std::nullopt;
    // Read before stop() like the values above, since the engine's state afterwards no longer
    // tells whether to resume.
    const bool wasPlaying = engine.playing();
    fireAndForget(service.stop(), QStringLiteral("stop failed: "));
    fireAndForget(handler->setQueue({}), QStringLiteral("setQueue failed: "));
    // An empty queue leaves nothing to undo, so no snack bar appears.
    if (queue.isEmpty())
        return;
    Localization& words = Localization::instance();
    SnackBarService::instance().showWithAction(
        words.tr(QStringLiteral("queue_cleared")), words.tr(QStringLiteral("action_undo")),
        [queue, index, position, wasPlaying] {
            // The action holds copies and calls a static function, so it does not need this object
            // to be alive when Undo is tapped.
            fireAndForget(_restoreDismissed(queue, index, position, wasPlaying),
                          QStringLiteral("setQueue failed: "));
        });
}

// The queue is taken by value, so the coroutine owns it while it is suspended.
QCoro::Task<> MiniPlayerState::_restoreDismissed(QList<Song> queue, int index,
                                                 std::optional<int64_t> position, bool play) {
    PlayerService& service = PlayerService::instance();
    KorvaneAudioHandler* handler = service.audioHandler();
    // Something else queued since the swipe is the user's newer wish: leave it be.
    if (!handler || !handler->songQueue().isEmpty())
        co_return;
    using Ms = std::chrono::milliseconds;
    co_await handler->setQueue(std::move(queue), index,
                               position ? std::optional<Ms>(Ms(*position)) : std::nullopt,
                               KorvaneAudioHandler::PlayCount::never);
    // The call is a toggle, so it is made only while the player is not playing; otherwise it would
    // pause the song.
    if (play && !handler->player().playing())
        co_await service.togglePlayPause();
    service._saveCurrentState();
}

void MiniPlayerState::openPlayerTapped() {
    Platform::instance().haptics().lightImpact();
}
