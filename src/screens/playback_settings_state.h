// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/**
 * @brief The sound group of the settings page: ReplayGain's mode, pre-amp and limiter, and the crossfade.
 *
 * Each change is stored at once and applied to what plays now.
 */
class PlaybackSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// 0 off, 1 track, 2 album, 3 automatic (the stored "replaygain_mode").
    Q_PROPERTY(int replayGainMode READ replayGainMode WRITE setReplayGainMode NOTIFY changed)
    /// -15 … +15 dB, in steps of 0.5 dB.
    Q_PROPERTY(double replayGainPreamp READ replayGainPreamp WRITE setReplayGainPreamp NOTIFY changed)
    Q_PROPERTY(bool replayGainLimiter READ replayGainLimiter WRITE setReplayGainLimiter NOTIFY changed)
    /// Seconds of overlap between consecutive local songs, 0 (off) … 10.
    Q_PROPERTY(int crossfadeSeconds READ crossfadeSeconds WRITE setCrossfadeSeconds NOTIFY changed)
    /// Measure, in the background, the loudness of local songs without gain tags
    /// ("replaygain_measure_untagged").
    Q_PROPERTY(bool measureUntagged READ measureUntagged WRITE setMeasureUntagged NOTIFY changed)

public:
    explicit PlaybackSettingsState(QObject* parent = nullptr);

    int replayGainMode() const { return _mode; }
    void setReplayGainMode(int mode);
    double replayGainPreamp() const { return _preamp; }
    void setReplayGainPreamp(double db);
    bool replayGainLimiter() const { return _limiter; }
    void setReplayGainLimiter(bool on);
    int crossfadeSeconds() const { return _crossfade; }
    void setCrossfadeSeconds(int seconds);
    bool measureUntagged() const { return _measure; }
    void setMeasureUntagged(bool on);

Q_SIGNALS:
    void changed();

private:
    void _read();
    /// Tells the player to apply the stored settings now.
    static void _apply();

    int _mode = 0;
    double _preamp = 0.0;
    bool _limiter = true;
    int _crossfade = 0;
    bool _measure = false;
};
