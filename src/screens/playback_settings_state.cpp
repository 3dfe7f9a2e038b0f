// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/playback_settings_state.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/audio_handler.h"
#include "services/loudness_service.h"
#include "services/player_service.h"

#include <algorithm>
#include <cmath>

// Keeps a working copy of the sound settings, filled from the preferences at construction, and
// passes later changes on to the player. A setter limits a numeric value to its range, stops if
// nothing changed, and otherwise updates its member, hands the value on, has the handler apply the
// settings and emits the shared changed() signal.
PlaybackSettingsState::PlaybackSettingsState(QObject* parent) : QObject(parent) {
    _read();
}

void PlaybackSettingsState::_read() {
    try {
        PreferencesStore& prefs = Platform::instance().preferences();
        // Clamped while still 64 bits wide, so a huge stored number cannot wrap into a valid mode
        // when narrowed to int: 7 becomes 3.
        _mode = int(std::clamp<int64_t>(prefs.getInt(pref_keys::replayGainMode).value_or(0), 0, 3));
        const double preamp = prefs.getDouble(pref_keys::replayGainPreamp).value_or(0.0);
        // std::clamp would let NaN through, so non-finite values become 0 first.
        _preamp = std::isfinite(preamp) ? std::clamp(preamp, -15.0, 15.0) : 0.0;
        _limiter = prefs.getBool(pref_keys::replayGainLimiter).value_or(true);
        _crossfade = int(std::clamp<int64_t>(prefs.getInt(pref_keys::crossfadeSeconds).value_or(0), 0, 10));
        _measure = prefs.getBool(pref_keys::replayGainMeasure).value_or(false);
    } catch (...) {
        // Members read before the exception keep their stored values; the others stay at the
        // header's defaults.
        debugLog(QStringLiteral("ReplayGain settings unreadable: ") + errorText(std::current_exception()));
    }
}

void PlaybackSettingsState::_apply() {
    if (KorvaneAudioHandler* handler = PlayerService::instance().audioHandler())
        handler->applySoundSettings();
}

void PlaybackSettingsState::setReplayGainMode(int mode) {
    mode = std::clamp(mode, 0, 3);
    if (mode == _mode)
        return;
    _mode = mode;
    // An unsaved choice still holds until the player quits.
    (void)Platform::instance().preferences().setInt(pref_keys::replayGainMode, mode);
    _apply();
    Q_EMIT changed();
}

void PlaybackSettingsState::setReplayGainPreamp(double db) {
    if (!std::isfinite(db))
        return;
    // Rounds to half steps: 3.3 doubles to 6.6, rounds to 7 and gives 3.5. Halves are exact in
    // binary, so the equality test below is reliable.
    db = std::round(std::clamp(db, -15.0, 15.0) * 2.0) / 2.0;
    if (db == _preamp)
        return;
    _preamp = db;
    (void)Platform::instance().preferences().setDouble(pref_keys::replayGainPreamp, db);
    _apply();
    Q_EMIT changed();
}

void PlaybackSettingsState::setReplayGainLimiter(bool on) {
    if (on == _limiter)
        return;
    _limiter = on;
    (void)Platform::instance().preferences().setBool(pref_keys::replayGainLimiter, on);
    _apply();
    Q_EMIT changed();
}

void PlaybackSettingsState::setCrossfadeSeconds(int seconds) {
    seconds = std::clamp(seconds, 0, 10);
    // Compared after clamping, so 15 while 10 is set changes nothing.
    if (seconds == _crossfade)
        return;
    _crossfade = seconds;
    (void)Platform::instance().preferences().setInt(pref_keys::crossfadeSeconds, seconds);
    _apply();
    Q_EMIT changed();
}

void PlaybackSettingsState::setMeasureUntagged(bool on) {
    if (on == _measure)
        return;
    _measure = on;
    LoudnessService::instance().setEnabled(on);
    _apply();
    Q_EMIT changed();
}
