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

class DesktopMotionSetting;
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
    /// "Follow the music": the beat-sync glow and the backgrounds follow the measured bass instead of
    /// breathing on their own rhythm.
    Q_PROPERTY(bool followMusic READ followMusic NOTIFY followMusicChanged)
    /// The bass level smoothed for the eye, 0 … 1 (0 while nothing plays).
    Q_PROPERTY(double musicLevel READ musicLevel NOTIFY musicLevelChanged)
    /// Whether the animated backgrounds play their livelier variant: while beat-sync lighting is on,
    /// and with "follow the music" only while the bass is strong.
    Q_PROPERTY(bool backgroundBoosted READ backgroundBoosted NOTIFY backgroundBoostedChanged)
    /// The user's "reduce motion" choice (stored).
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    /// Whether the desktop asks for less motion (GNOME's or KDE's animation setting).
    Q_PROPERTY(bool desktopReducesMotion READ desktopReducesMotion NOTIFY motionReducedChanged)
    /// The animated backgrounds hold still: the user's choice or the desktop's.
    Q_PROPERTY(bool motionReduced READ motionReduced NOTIFY motionReducedChanged)
public:
    /// A band gain the custom equalizer can set, in dB.
    static constexpr double maxBandDb = 15.0;
    /// The smoothing of the bass level, one step per tick of the level clock (20 a second, the pace the
    /// level is measured at): quick to rise, slower to fall, so a beat swells at once and the glow
    /// does not flicker between beats.
    static constexpr double levelAttack = 0.6;
    static constexpr double levelRelease = 0.25;
    /// The backgrounds turn lively above the first level and calm again below the second.
    static constexpr double boostOnLevel = 0.55;
    static constexpr double boostOffLevel = 0.35;
    static constexpr int levelTickMs = 50;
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
    /// Keeps the user's five band gains (missing bands 0, each within ±15 dB) and stores them for the
    /// next start; applying them is the caller's business.
    QCoro::Task<> saveCustomEqualizerGains(QList<double> gains);
    /// Stores the choice; throws when it cannot be written (the choice still holds until the app ends).
    QCoro::Task<> setFollowMusic(bool enabled);
    /// Stores the choice; throws when it cannot be written (the choice still holds until the app ends).
    QCoro::Task<> setReduceMotion(bool enabled);
    /// The smoothed level after one measured bass level @p level (0 … 1) arrives at @p previous.
    static double smoothLevel(double previous, double level);

    bool beatSyncLighting() const { return _beatSyncLighting; }
    bool visualizerActive() const { return _visualizerActive; }
    AudioPreset preset() const { return _preset; }
    int presetIndex() const { return int(_preset); }
    bool orbit8d() const { return _orbit8d; }
    const QList<double>& customEqualizerGains() const { return _customEqualizerGains; }
    bool followMusic() const { return _followMusic; }
    double musicLevel() const { return _musicLevel; }
    bool backgroundBoosted() const { return _backgroundBoosted; }
    bool reduceMotion() const { return _reduceMotion; }
    bool desktopReducesMotion() const;
    bool motionReduced() const { return _reduceMotion || desktopReducesMotion(); }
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
    void followMusicChanged();
    void musicLevelChanged();
    void backgroundBoostedChanged();
    void reduceMotionChanged();
    void motionReducedChanged();
    /// One tick of the orbit clock has advanced the phase (only while playing).
    void orbitAdvanced(double phase);

private:
    PlayerFXService();
    void _setBeatSync(bool enabled);
    void _setVisualizerActive(bool active);
    void _setFollowMusic(bool enabled);
    void _setReduceMotion(bool enabled);
    void _levelTick();
    void _updateLevelClock();
    void _setMusicLevel(double level);
    void _updateBackgroundBoosted();
    void _start8dOrbit();
    void _stop8dOrbit();
    void _orbitTick();
    QCoro::Task<> _applyChosenEffects(QPointer<KorvaneAudioHandler> handler);

    bool _beatSyncLighting = false;
    bool _visualizerActive = false;
    AudioPreset _preset = AudioPreset::normal;
    bool _orbit8d = false;
    QList<double> _customEqualizerGains{0.0, 0.0, 0.0, 0.0, 0.0};
    bool _followMusic = false;
    double _musicLevel = 0.0;
    bool _backgroundBoosted = false;
    bool _reduceMotion = false;
    DesktopMotionSetting* _desktopMotion = nullptr; ///< made on first use of the service
    QTimer _orbitTimer;
    QTimer _levelTimer; ///< runs while following the music with beat-sync lighting on
    double _orbitPhase = 0.0;
    QPointer<KorvaneAudioHandler> _handler;
};
