// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/playback_view_state.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>
#include <optional>

/// The floating mini player: the current song as the handler publishes it, the transport, the thin
/// progress line, and the swipe that stops playback and empties the queue.
class MiniPlayerState : public PlaybackViewState {
    Q_OBJECT
    QML_ELEMENT
    /// The progress line, 0 … 1.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    /// The last song the user asked for that could not be played ("Could not play …"), shown in place of
    /// the artist until a song plays; empty otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    explicit MiniPlayerState(QObject* parent = nullptr);

    /// Position over the engine's duration (one second when it reports none), in 0 … 1; a value that
    /// is not a number counts as 0.
    static double _progressValue(int64_t positionMs, std::optional<int64_t> engineDurationMs);
    double progress() const { return _progressValue(position(), engineDurationOrNone()); }
    QString errorText() const;

    /// The card was swiped away: stop (without waiting) and empty the queue; the snack bar offers to
    /// undo it.
    Q_INVOKABLE void dismiss();
    /// Undo of a swipe: @p queue back with its current song at @p index, at @p position (none for a
    /// stream), playing again when it was playing. Counts no new play.
    static QCoro::Task<> _restoreDismissed(QList<Song> queue, int index, std::optional<int64_t> position,
                                           bool play);
    /// The information area was tapped: the view opens the player screen after this feedback.
    Q_INVOKABLE void openPlayerTapped();

Q_SIGNALS:
    void errorTextChanged();
};
