// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/playback_view_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/renderer_cast_service.h"
#include "widgets/song_values.h"

PlaybackViewState::PlaybackViewState(QObject* parent) : QObject(parent) {
    PlayerService& service = PlayerService::instance();
    // The handler may come after the view (the start-up attaches it once the window exists).
    connect(&service, &PlayerService::changed, this, [this] {
        _follow();
        _refreshSong();
    });
    connect(&service, &PlayerService::currentSongChanged, this, &PlaybackViewState::_refreshSong);
    connect(&service, &PlayerService::streamTitleChanged, this, &PlaybackViewState::streamTitleChanged);
    connect(&service, &PlayerService::playerStateChanged, this, [this] { _setPlaying(_effectivePlaying()); });
    // While the sound plays on a TV or speaker, the transport shows and controls the device.
    connect(&RendererCastService::instance(), &RendererCastService::stateChanged, this,
            [this] { _setPlaying(_effectivePlaying()); });
    connect(&service, &PlayerService::positionChanged, this,
            [this](qint64 positionMs) { _setProgress(positionMs, _engineDuration); });
    connect(&service, &PlayerService::seekCompleted, this,
            [this](qint64 positionMs) { _setProgress(positionMs, _engineDuration); });
    connect(&service, &PlayerService::durationChanged, this, [this](qint64 durationMs) {
        _setProgress(_position, durationMs >= 0 ? std::optional<qint64>(durationMs) : std::nullopt);
    });
    // The artist line speaks the user's language ("Unknown Artist" is stored in English).
    connect(&Localization::instance(), &Localization::localeChanged, this, &PlaybackViewState::songChanged);
    _follow();
    _refreshSong();
}

QString PlaybackViewState::artist() const {
    return _song ? shownArtist(_song->displayArtist()) : QString();
}

void PlaybackViewState::_follow() {
    PlayerService& service = PlayerService::instance();
    if (_attached || !service.isAttached() || !service.audioHandler())
        return;
    _attached = true;
    _setPlaying(_effectivePlaying());
    const auto duration = service.duration();
    _setProgress(service.position().count(),
                 duration ? std::optional<qint64>(duration->count()) : std::nullopt);
    _onAttached(service.audioHandler());
}

void PlaybackViewState::_onAttached(KorvaneAudioHandler*) {}

void PlaybackViewState::_refreshSong() {
    // The handler's queue carries the tags once they are known (and says so), so the song is taken as is.
    _setSong(PlayerService::instance().currentSong());
}

void PlaybackViewState::_setSong(std::optional<Song> song) {
    // Equal ids are not enough: the JSON is compared too, so changed fields under the same id
    // still signal. The first test guards the dereferences: once it holds, a present song means
    // that _song is present as well.
    const bool same = song.has_value() == _song.has_value() &&
                      (!song || (song->id == _song->id && song->toJson() == _song->toJson()));
    if (same)
        return;
    _song = std::move(song);
    Q_EMIT songChanged();
}

QVariantMap PlaybackViewState::songMap() const {
    return _song ? SongValues::songToMap(*_song) : QVariantMap();
}

QString PlaybackViewState::placeholderIcon() const {
    if (isRadio())
        return QStringLiteral("radio");
    if (isPodcast())
        return QStringLiteral("podcasts");
    return QStringLiteral("note");
}

QString PlaybackViewState::streamTitle() const {
    return PlayerService::instance().streamTitle();
}

bool PlaybackViewState::_castControlsTransport() {
    const RendererCastService& cast = RendererCastService::instance();
    return cast.active() && cast.state() != RendererCastService::State::lost;
}

bool PlaybackViewState::_effectivePlaying() const {
    return _castControlsTransport() ? RendererCastService::instance().playing()
                                    : PlayerService::instance().playing();
}

void PlaybackViewState::_setPlaying(bool playing) {
    // The engine repeats its state on every processing change; the controls only care about the flag.
    if (playing == _playing)
        return;
    _playing = playing;
    Q_EMIT playingChanged();
}

void PlaybackViewState::_setProgress(qint64 position, std::optional<qint64> duration) {
    // Position and duration share one signal, so a repeated position with the same duration emits
    // nothing, but a new duration at the same position does.
    if (position == _position && duration == _engineDuration)
        return;
    _position = position;
    _engineDuration = duration;
    Q_EMIT progressChanged();
}

void PlaybackViewState::previous() {
    // Checked before the haptic, so a tap that can do nothing is not felt.
    if (!PlayerService::instance().isAttached())
        return;
    Platform::instance().haptics().lightImpact();
    fireAndForget(PlayerService::instance().previous(), QStringLiteral("previous failed: "));
}

void PlaybackViewState::togglePlayPause() {
    if (!PlayerService::instance().isAttached())
        return;
    Platform::instance().haptics().feedback(_playPauseHaptic);
    // While a TV or speaker has the sound, the player's toggle is the device's.
    fireAndForget(PlayerService::instance().togglePlayPause(), QStringLiteral("togglePlayPause failed: "));
}

void PlaybackViewState::next() {
    if (!PlayerService::instance().isAttached())
        return;
    Platform::instance().haptics().lightImpact();
    fireAndForget(PlayerService::instance().next(), QStringLiteral("next failed: "));
}
