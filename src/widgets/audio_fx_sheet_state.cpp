// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/audio_fx_sheet_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// Keeps the volume boost and the chosen equalizer preset, and passes both on to the player's
// current handler. Changes made in the sheet are stored and signalled first, then sent as
// asynchronous calls whose result is not awaited. The handler can be replaced, so _followHandler
// binds again when the player service reports a change. The custom equalizer's state knows nothing
// of the handler: it edits five gains and emits gainsEdited, and applyCustomGains is the entry
// that applies and saves such a list.
const QString kCustom = QStringLiteral("Custom");

} // namespace

const QList<EqualizerPreset>& AudioFxSheetState::presetTable() {
    static const QList<EqualizerPreset> table = {
        {"Balanced", "eq_balanced", {0, 0, 0, 0, 0}},
        {"Flat", "", {0, 0, 0, 0, 0}},
        {"Bass Boost", "eq_bass_boost", {8, 5, 0, -2, -4}},
        {"Rock", "eq_rock", {5, 2, -2, 3, 6}},
        {"Pop", "eq_pop", {-1, 3, 5, 2, -1}},
        {"Vocal", "eq_vocal", {-2, -1, 6, 4, 1}},
        {"Custom", "eq_custom", {}},
    };
    return table;
}

// The table's order decides ties: "Balanced" and "Flat" both hold five zeros, so all-zero gains
// give "Balanced". Fewer than five gains match nothing and give "Custom", as does the "Custom" row
// itself, whose list is empty.
QString AudioFxSheetState::_initialPreset(const QList<double>& customGains) {
    for (const EqualizerPreset& preset : presetTable()) {
        if (preset.gains.isEmpty() || customGains.size() < 5)
            continue;
        bool close = true;
        // The 1e-9 absorbs binary rounding: 2.1 - 2 comes out slightly above 0.1 and still has to
        // count as within 0.1 dB.
        for (int i = 0; i < 5 && close; ++i)
            close = std::abs(customGains[i] - preset.gains[i]) <= 0.1 + 1e-9;
        if (close)
            return QString::fromLatin1(preset.name);
    }
    return kCustom;
}

// Rounds to the grid first and clamps afterwards: 1.23 is 12.3 steps, so 12 steps or 1.2, while
// 0.2 stays 0.2 on the grid and is then raised to 0.5. NaN and infinities give 1.0, because
// rounding and clamping would let a NaN through.
double AudioFxSheetState::snapBoost(double boost) {
    if (!std::isfinite(boost))
        return 1.0;
    // Fifteen steps of 0.1: a drag between them lands on the nearer one, never on 0.55.
    return std::clamp(std::round(boost / boostStep) * boostStep, minBoost, maxBoost);
}

QString AudioFxSheetState::boostTextFor(double boost) {
    // Cut to a whole percentage; the small allowance keeps 0.7 (0.69999… in binary) at 70 %.
    return QStringLiteral("%1%").arg(int(boost * 100.0 + 1e-6));
}

AudioFxSheetState::AudioFxSheetState(QObject* parent) : QObject(parent) {
    _selectedPreset = _initialPreset(PlayerFXService::instance().customEqualizerGains());
    connect(&PlayerFXService::instance(), &PlayerFXService::customEqualizerGainsChanged, this,
            &AudioFxSheetState::customGainsChanged);
    connect(&PlayerService::instance(), &PlayerService::changed, this, &AudioFxSheetState::_followHandler);
    // Picks up a handler that was attached before this object began to listen for changes.
    _followHandler();
}

void AudioFxSheetState::_followHandler() {
    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    if (handler == _handler)
        return;
    // _handler is a QPointer, so it is null here if the old handler has been destroyed; Qt has
    // then dropped its connections already. A living old handler must be cut off, or its volume
    // would go on moving the slider.
    if (_handler)
        disconnect(_handler, nullptr, this, nullptr);
    _handler = handler;
    // With no handler the last boost stays on show.
    if (!handler)
        return;
    auto read = [this] {
        // The desktop's volume below the boost's range rests the slider at its lowest step.
        const double boost = snapBoost(_handler->volumeBoost());
        // A volume that snaps to the boost already shown, such as one setBoost has just stored,
        // causes no second signal.
        if (boost == _volumeBoost)
            return;
        _volumeBoost = boost;
        Q_EMIT volumeBoostChanged();
    };
    connect(handler, &BaseAudioHandler::volumeChanged, this, read);
    read();
}

QVariantList AudioFxSheetState::presets() const {
    QVariantList list;
    for (const EqualizerPreset& preset : presetTable())
        list << QVariantMap{{QStringLiteral("name"), QString::fromLatin1(preset.name)},
                            {QStringLiteral("labelKey"), QString::fromLatin1(preset.labelKey)}};
    return list;
}

QList<double> AudioFxSheetState::customGains() const {
    return PlayerFXService::instance().customEqualizerGains();
}

void AudioFxSheetState::setBoost(double boost) {
    boost = snapBoost(boost);
    if (boost != _volumeBoost) {
        _volumeBoost = boost;
        Q_EMIT volumeBoostChanged();
    }
    // Sent even when the snapped boost is unchanged. With the handler at 0.2 the slider rests at
    // 0.5, and choosing 0.5 still has to raise the real volume.
    if (KorvaneAudioHandler* handler = _handler.data())
        fireAndForget(handler->setVolumeBoost(boost), QStringLiteral("volume boost error: "));
}

void AudioFxSheetState::_setSelected(const QString& name) {
    if (name == _selectedPreset)
        return;
    _selectedPreset = name;
    Q_EMIT selectedPresetChanged();
}

// A name not in the table changes nothing. Choosing the selected preset again emits no signal but
// applies its gains once more.
void AudioFxSheetState::selectPreset(const QString& name) {
    for (const EqualizerPreset& preset : presetTable()) {
        if (name != QLatin1String(preset.name))
            continue;
        _setSelected(name);
        // The "Custom" row holds no gains of its own, so they are read from the service at the
        // moment of choice.
        _applyGains(name == kCustom ? PlayerFXService::instance().customEqualizerGains() : preset.gains);
        return;
    }
}

void AudioFxSheetState::applyCustomGains(const QList<double>& gains) {
    _setSelected(kCustom);
    _applyGains(gains);
    // Saving does not depend on a handler: without one the gains are kept though nothing is
    // applied.
    fireAndForget(PlayerFXService::instance().saveCustomEqualizerGains(gains),
                  QStringLiteral("Equalizer error: "));
}

void AudioFxSheetState::_applyGains(const QList<double>& gains) {
    Platform::instance().haptics().selectionClick();
    if (KorvaneAudioHandler* handler = _handler.data())
        fireAndForget(handler->applyEqualizerGains(gains), QStringLiteral("Equalizer error: "));
}

// ---- Custom equalizer ----

void CustomEqualizerState::setInitialGains(const QList<double>& gains) {
    // Always builds exactly five finite gains: {20, NaN} becomes {15, 0, 0, 0, 0}. The other
    // methods rely on this length.
    QList<double> five;
    for (int i = 0; i < 5; ++i)
        five << (i < gains.size() && std::isfinite(gains[i]) ? std::clamp(gains[i], minDb, maxDb) : 0.0);
    if (five == _gains)
        return;
    _gains = five;
    // gainsEdited is left out here, so loading the starting gains is not taken for an edit by the
    // user.
    Q_EMIT gainsChanged();
}

QStringList CustomEqualizerState::bandLabels() const {
    return {QStringLiteral("60 Hz"), QStringLiteral("230 Hz"), QStringLiteral("910 Hz"),
            QStringLiteral("3.6 kHz"), QStringLiteral("14 kHz")};
}

QString CustomEqualizerState::gainTextFor(double db) {
    // One decimal; -0.04 shows as 0.0 dB, not -0.0 dB.
    const double shown = std::round(db * 10.0) / 10.0;
    // Negative zero compares equal to 0.0, so this test replaces it with the positive one.
    return QString::number(shown == 0.0 ? 0.0 : shown, 'f', 1) + QStringLiteral(" dB");
}

QString CustomEqualizerState::gainText(int band) const {
    return band >= 0 && band < _gains.size() ? gainTextFor(_gains[band]) : QString();
}

void CustomEqualizerState::setGain(int band, double db) {
    if (band < 0 || band >= _gains.size() || !std::isfinite(db))
        return;
    db = std::clamp(db, minDb, maxDb);
    Platform::instance().haptics().selectionClick();
    if (_gains[band] != db) {
        _gains[band] = db;
        Q_EMIT gainsChanged();
    }
    // Goes out even if the clamped gain is unchanged, as when a drag continues beyond 15 dB.
    Q_EMIT gainsEdited(_gains);
}

void CustomEqualizerState::reset() {
    _gains = {0.0, 0.0, 0.0, 0.0, 0.0};
    Q_EMIT gainsChanged();
    Q_EMIT gainsEdited(_gains);
}
