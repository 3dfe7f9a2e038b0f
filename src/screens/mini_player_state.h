// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/playback_view_state.h"

#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

/// The floating mini player: the current song as the handler publishes it, the transport, the thin
/// progress line, and the swipe that stops playback and empties the queue.
class MiniPlayerState : public PlaybackViewState {
    Q_OBJECT
    QML_ELEMENT
    /// The progress line, 0 … 1.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit MiniPlayerState(QObject* parent = nullptr);

    /// Position over the engine's duration (one second when it reports none), in 0 … 1; a value that
    /// is not a number counts as 0.
    static double _progressValue(int64_t positionMs, std::optional<int64_t> engineDurationMs);
    double progress() const { return _progressValue(position(), engineDurationOrNone()); }

    /// The card was swiped away: stop (without waiting) and empty the queue.
    Q_INVOKABLE void dismiss();
    /// The information area was tapped: the view opens the player screen after this feedback.
    Q_INVOKABLE void openPlayerTapped();
};
