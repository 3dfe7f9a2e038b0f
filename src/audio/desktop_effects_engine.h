// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/channels.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QCoroTask>

class AudioEngine;

/// The desktop's native side of the effects channels: equalizer, loudness gain, 8D pan and the bass
/// level, carried out on the effect elements of the audio engine's GStreamer chain. Audio sessions are
/// the engines' own session ids.
class DesktopEffectsEngine : public QObject, public EventSource {
    Q_OBJECT
public:
    /// Band centres of the equalizer, in the order the gains arrive.
    static constexpr double bandHz[5] = {60.0, 230.0, 910.0, 3600.0, 14000.0};
    /// The bass level is the energy below this frequency.
    static constexpr double bassCeilingHz = 250.0;

    static DesktopEffectsEngine& instance();
    /// Answers the effects method channel and feeds its event channel in @p registry.
    static void registerOn(ChannelRegistry& registry);

    /// One method call of the channel; throws PlatformException for malformed arguments.
    QCoro::Task<QVariant> handle(QString method, QVariant arguments);

    void onListen(EventSubscription* subscription) override;
    void onCancel(EventSubscription* subscription) override;

    /// The bass level (0 … 1) of one spectrum analysis.
    static double bassLevelOf(const QList<float>& magnitudesDb, int sampleRate);

private:
    DesktopEffectsEngine() = default;
    AudioEngine* _engineFor(int sessionId) const;
    void _attach(AudioEngine* engine);
    void _detach();
    void _touch(AudioEngine* engine);
    void _setGains(AudioEngine* engine, const QList<double>& gains);
    void _setLoudness(AudioEngine* engine, int gainMb);
    void _setPan(AudioEngine* engine, double pan);
    void _updateLimiter(AudioEngine* engine);
    void _onSpectrum(const QList<float>& magnitudesDb, int sampleRate);

    QPointer<AudioEngine> _attached;
    QMetaObject::Connection _spectrumConnection;
    QList<QPointer<AudioEngine>> _touched; ///< engines whose effects may be away from neutral
    QList<QPointer<EventSubscription>> _listeners;
};
