// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/mini_player_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/player_service.h"

#include <algorithm>
#include <cmath>

// Reads the playback error from the player service on request and passes its signal on, turns
// position and duration into a fraction, and on dismissal stops playback and clears the queue if
// attached.
MiniPlayerState::MiniPlayerState(QObject* parent) : PlaybackViewState(parent) {
    connect(&PlayerService::instance(), &PlayerService::playbackErrorChanged, this,
            &MiniPlayerState::errorTextChanged);
}

QString MiniPlayerState::errorText() const {
    return PlayerService::instance().playbackError();
}

double MiniPlayerState::_progressValue(int64_t positionMs, std::optional<int64_t> engineDurationMs) {
    // 45000 of 180000 ms gives 0.25; with no duration, 500 ms gives 0.5.
    const double duration = engineDurationMs ? double(*engineDurationMs) : 1000.0;
    const double value = double(positionMs) / duration;
    // 0 / 0 is NaN, which std::clamp would let through; 5 / 0 is infinity and clamps to 1.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

void MiniPlayerState::dismiss() {
    PlayerService& service = PlayerService::instance();
    Platform::instance().haptics().mediumImpact();
    if (!service.isAttached())
        return;
    fireAndForget(service.stop(), QStringLiteral("stop failed: "));
    fireAndForget(service.audioHandler()->setQueue({}), QStringLiteral("setQueue failed: "));
}

void MiniPlayerState::openPlayerTapped() {
    Platform::instance().haptics().lightImpact();
}
