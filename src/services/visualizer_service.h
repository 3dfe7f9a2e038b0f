// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/channels.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <optional>

class EventSubscription;

/// The bridge to the native effects engine over the "haptic_bass" method and event channels:
/// equalizer, loudness gain, 8D pan, and the bass level the beat-synced visuals follow. Where the
/// platform has no native side every call fails and is absorbed here, so callers simply go on.
class VisualizerService : public QObject {
    Q_OBJECT
    Q_PROPERTY(double bassLevel READ bassLevel NOTIFY bassLevelChanged)
public:
    static constexpr const char* methodChannel = channel_names::effects;
    static constexpr const char* eventChannel = channel_names::effectsEvents;

    static VisualizerService& instance();

    double bassLevel() const { return _bassLevel; }
    std::optional<int> sessionId() const { return _sessionId; }

    /// Attaches the native side to the audio session @p sessionId; none or ≤ 0 changes nothing.
    /// Not waited for: a failure is logged whenever it arrives.
    void start(std::optional<int> sessionId);
    /// Detaches; the level drops to 0 at once.
    void stop();
    /// Returns every native effect to neutral; every failure is absorbed.
    QCoro::Task<> disableFx();
    /// Sends five band gains in dB; false without a session (< 1) or on failure.
    QCoro::Task<bool> setEqualizerGains(QList<double> gains, int sessionId);
    /// Sends the loudness gain in millibels for @p sessionId (default: the last started session). A
    /// gain above 0 needs a session; 0 is sent even without one so that a boost is always undone.
    QCoro::Task<bool> setLoudnessGain(int gainMb, std::optional<int> sessionId = std::nullopt);
    /// Pans the sound across the stereo field (−1 … 1), or back to the centre when not enabled.
    QCoro::Task<> set8dOrbit(bool enabled, double pan);

    /// Back to the state of a fresh process, dropping the level subscription (tests).
    void resetForTesting();

Q_SIGNALS:
    void bassLevelChanged();

private:
    VisualizerService() = default;
    void _ensureLevelSubscription();
    void _onLevelEvent(const QVariant& event);
    void _setBassLevel(double level);
    static bool _answerIsTrue(const QVariant& answer);

    double _bassLevel = 0.0;
    std::optional<int> _sessionId;
    QPointer<EventSubscription> _levelSubscription;
};
