// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/studio_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/player_fx_service.h"

// Puts the effects service's settings before the Studio page without keeping copies. Getters ask
// the service on each read, its change signals are forwarded as this object's own so that bindings
// read again, and setters pass the choice on, the waiting ones as detached coroutines. The service
// is thus the single source of truth, also for changes made elsewhere.
StudioScreenState::StudioScreenState(QObject* parent) : QObject(parent) {
    PlayerFXService& fx = PlayerFXService::instance();
    connect(&fx, &PlayerFXService::orbit8dChanged, this, &StudioScreenState::orbit8dChanged);
    connect(&fx, &PlayerFXService::presetChanged, this, &StudioScreenState::presetChanged);
    connect(&fx, &PlayerFXService::beatSyncLightingChanged, this,
            &StudioScreenState::beatSyncLightingChanged);
    connect(&fx, &PlayerFXService::followMusicChanged, this, &StudioScreenState::followMusicChanged);
    connect(&fx, &PlayerFXService::reduceMotionChanged, this, &StudioScreenState::reduceMotionChanged);
    // The names differ here: the service's motionReducedChanged drives desktopReducesMotion, while
    // reduceMotionChanged above belongs to the user's own switch.
    connect(&fx, &PlayerFXService::motionReducedChanged, this,
            &StudioScreenState::desktopReducesMotionChanged);
}

bool StudioScreenState::orbit8d() const {
    return PlayerFXService::instance().orbit8d();
}

int StudioScreenState::preset() const {
    return PlayerFXService::instance().presetIndex();
}

bool StudioScreenState::beatSyncLighting() const {
    return PlayerFXService::instance().beatSyncLighting();
}

bool StudioScreenState::followMusic() const {
    return PlayerFXService::instance().followMusic();
}

bool StudioScreenState::reduceMotion() const {
    return PlayerFXService::instance().reduceMotion();
}

bool StudioScreenState::desktopReducesMotion() const {
    return PlayerFXService::instance().desktopReducesMotion();
}

void StudioScreenState::tapFeedback() {
    Platform::instance().haptics().lightImpact();
}

void StudioScreenState::toggleOrbit() {
    PlayerFXService::instance().toggle8dOrbit();
}

void StudioScreenState::selectPreset(int preset) {
    // Checked before the cast, which would accept any number. With presets 0 to 2, a -1 or 3 from
    // QML is ignored. The test relies on normal being the lowest and nightcore the highest value,
    // so a preset added outside them needs new bounds.
    if (preset < int(AudioPreset::normal) || preset > int(AudioPreset::nightcore))
        return;
    // The chip shows the choice at once; the handler's speed and pitch follow.
    fireAndForget(PlayerFXService::instance().setAudioPreset(AudioPreset(preset)),
                  QStringLiteral("FX Preset Error: "));
}

void StudioScreenState::setBeatSyncLighting(bool enabled) {
    fireAndForget(_setBeatSync(enabled), QStringLiteral("Beat-sync lighting error: "));
}

QCoro::Task<> StudioScreenState::_setBeatSync(bool enabled) {
    // Taken before the wait, since the page may close while the choice is being stored and the
    // signal below is emitted on this object.
    const RequestTicket alive = _lifetime.ticket();
    co_await PlayerFXService::instance().setBeatSyncLighting(enabled);
    // The card redraws from the service once the choice is stored (the service announced it already).
    if (alive)
        Q_EMIT beatSyncLightingChanged();
}

void StudioScreenState::setFollowMusic(bool enabled) {
    // Nothing here uses the page after the call, so unlike _setBeatSync it needs no ticket.
    fireAndForget(PlayerFXService::instance().setFollowMusic(enabled),
                  QStringLiteral("Follow the music error: "));
}

void StudioScreenState::setReduceMotion(bool enabled) {
    fireAndForget(PlayerFXService::instance().setReduceMotion(enabled),
                  QStringLiteral("Reduce motion error: "));
}
