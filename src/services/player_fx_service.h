// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>

class KorvaneAudioHandler;
class QQmlEngine;
class QJSEngine;

/// The speed/pitch presets, in the order the effects sheet lists them.
enum class AudioPreset { normal = 0, slowedReverb = 1, nightcore = 2 };

/// The key text the audio handler understands for @p preset.
QString audioPresetKey(AudioPreset preset);

/// The effect settings that outlive a track: beat-sync lighting (stored), the preset, the 8D orbit and
/// the custom equalizer. It tells the audio handler to apply them and runs the 8D orbit clock.
class PlayerFXService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool beatSyncLighting READ beatSyncLighting NOTIFY beatSyncLightingChanged)
    Q_PROPERTY(bool visualizerActive READ visualizerActive NOTIFY visualizerActiveChanged)
    Q_PROPERTY(int preset READ presetIndex NOTIFY presetChanged)
    Q_PROPERTY(bool orbit8d READ orbit8d NOTIFY orbit8dChanged)
    Q_PROPERTY(
        QList<double> customEqualizerGains READ customEqualizerGains NOTIFY customEqualizerGainsChanged)
public:
    static constexpr const char* beatSyncKey = "beatSyncLighting";
    static constexpr double orbitStep = 0.024;
    static constexpr double twoPi = 6.283185307179586;

    static PlayerFXService& instance();
    static PlayerFXService* create(QQmlEngine*, QJSEngine*);

    /// The handler the effects act on (the player service's one); set at start-up. The preset and the
    /// equalizer chosen before then are applied to it at once.
    void setAudioHandler(KorvaneAudioHandler* handler);
    KorvaneAudioHandler* audioHandler() const;

    /// Reads the stored beat-sync lighting; when it is on, the visualizer becomes active too.
    QCoro::Task<> init();
    /// Stores the setting; throws when it cannot be written (the visualizer flag is then unchanged).
    QCoro::Task<> setBeatSyncLighting(bool enabled);
    /// Publishes the preset at once, then has the handler change speed and pitch.
    QCoro::Task<> setAudioPreset(AudioPreset preset);
    void toggle8dOrbit();
    /// Keeps the user's five band gains; applying them is the caller's business.
    QCoro::Task<> saveCustomEqualizerGains(QList<double> gains);

    bool beatSyncLighting() const { return _beatSyncLighting; }
    bool visualizerActive() const { return _visualizerActive; }
    AudioPreset preset() const { return _preset; }
    int presetIndex() const { return int(_preset); }
    bool orbit8d() const { return _orbit8d; }
    const QList<double>& customEqualizerGains() const { return _customEqualizerGains; }
    double orbitPhase() const { return _orbitPhase; }
    bool orbitRunning() const { return _orbitTimer.isActive(); }

    /// The orbit clock's period; 30 ms unless a test shortens it.
    void setOrbitInterval(std::chrono::milliseconds interval) { _orbitTimer.setInterval(interval); }
    /// Back to the state of a fresh process (tests).
    void resetForTest();

Q_SIGNALS:
    void beatSyncLightingChanged();
    void visualizerActiveChanged();
    void presetChanged();
    void orbit8dChanged();
    void customEqualizerGainsChanged();
    /// One tick of the orbit clock has advanced the phase (only while playing).
    void orbitAdvanced(double phase);

private:
    PlayerFXService();
    void _setBeatSync(bool enabled);
    void _setVisualizerActive(bool active);
    void _start8dOrbit();
    void _stop8dOrbit();
    void _orbitTick();
    QCoro::Task<> _applyChosenEffects(QPointer<KorvaneAudioHandler> handler);

    bool _beatSyncLighting = false;
    bool _visualizerActive = false;
    AudioPreset _preset = AudioPreset::normal;
    bool _orbit8d = false;
    QList<double> _customEqualizerGains{0.0, 0.0, 0.0, 0.0, 0.0};
    QTimer _orbitTimer;
    double _orbitPhase = 0.0;
    QPointer<KorvaneAudioHandler> _handler;
};
