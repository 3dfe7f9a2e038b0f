// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/player_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/cast_service.h"
#include "services/player_service.h"
#include "services/renderer_cast_service.h"
#include "widgets/snack_bar_service.h"

#include <algorithm>
#include <cmath>

// Turns the song, position and duration tracked by the base class into slider values, and user
// input into player commands or requests for the view. Changes of song or progress, and each drag
// step, end in _recompute(), which rebuilds _progress and notifies the views. While _dragPosition
// is set it replaces the engine position on the slider. Shuffle and repeat are read from the
// player service on demand, so modesChanged only tells views to read again.
PlayerScreenState::PlayerScreenState(QObject* parent) : PlaybackViewState(parent) {
    // The base class reads this at each press of play/pause, so setting it once is enough.
    _playPauseHaptic = Haptics::Kind::light;
    connect(this, &PlaybackViewState::progressChanged, this, &PlayerScreenState::_recompute);
    connect(this, &PlaybackViewState::songChanged, this, [this] {
        // A new song ends any drag that was meant for the old one.
        _dragPosition.reset();
        _recompute();
    });
    connect(&PlayerService::instance(), &PlayerService::changed, this, &PlayerScreenState::modesChanged);
    // Unattached, the stream answers once with no song; attaching starts it again (_onAttached).
    _songStream = PlayerService::instance().currentSongStream(
        this, [this](std::optional<Song> song) { _setSong(std::move(song)); });
    // The base constructor may already have set a song and progress before the connections above
    // existed, so the first values are computed here.
    _recompute();
}

// The base class calls this at most once, guarded by its _attached flag, so the handler's signals
// are not connected twice.
void PlayerScreenState::_onAttached(KorvaneAudioHandler* handler) {
    connect(handler, &KorvaneAudioHandler::shuffleEnabledChanged, this, &PlayerScreenState::modesChanged);
    connect(handler, &KorvaneAudioHandler::repeatModeChanged, this, &PlayerScreenState::modesChanged);
    // A connection that is still live is kept; opening a second stream would deliver each song
    // twice.
    if (!_songStream)
        _songStream = PlayerService::instance().currentSongStream(
            this, [this](std::optional<Song> song) { _setSong(std::move(song)); });
    Q_EMIT modesChanged();
}

// Integer division drops the fraction: 125,900 ms gives 125 s and "02:05". An hour more reads the
// same, since the minutes wrap at 60.
QString PlayerScreenState::_formatDuration(int64_t milliseconds) {
    const int64_t totalSeconds = milliseconds / 1000;
    const int64_t minutes = (totalSeconds / 60) % 60;
    const int64_t seconds = totalSeconds % 60;
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

PlayerScreenState::Progress PlayerScreenState::_progressFor(const Song& song,
                                                            std::optional<int64_t> engineDuration,
                                                            int64_t position, std::optional<double> drag) {
    Progress p;
    // An engine duration of 0 counts as known and hides the song's own length.
    p.duration = engineDuration ? *engineDuration : song.duration;
    // Radio is live whatever its duration. A local song of length 0 keeps its slider, while a
    // podcast of length 0 counts as live.
    p.streaming = song.sourceKind == SongSourceKind::radio ||
                  (p.duration == 0 && song.sourceKind != SongSourceKind::local);
    // A length of 0 still needs a slider range that is not empty, hence 1.
    p.max = p.duration == 0 ? 1.0 : double(p.duration);
    const double value =
        drag ? *drag : double(std::clamp<int64_t>(position, 0, std::max<int64_t>(p.duration, 0)));
    // A drag value has not been limited yet, so it is here: with a length of 200,000, a drag to
    // 205,000 shows 200,000. NaN is caught first because std::clamp would return it unchanged.
    p.value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, p.max);
    return p;
}

void PlayerScreenState::_recompute() {
    // Without a song these defaults stay: not streaming, value 0 in a range of 0 to 1.
    Progress next;
    if (currentSong())
        next = _progressFor(*currentSong(), engineDurationOrNone(), position(), _dragPosition);
    // Texts follow the position and drag even when the numbers repeat, so always notify.
    _progress = next;
    Q_EMIT progressValuesChanged();
}

bool PlayerScreenState::shuffleEnabled() const {
    return PlayerService::instance().shuffleEnabled();
}

int PlayerScreenState::repeatMode() const {
    // shuffleLocked() takes any number but 0 as repeat being on, so the enum's "off" must stay 0.
    return int(PlayerService::instance().repeatMode());
}

QString PlayerScreenState::shuffleTooltipKey() const {
    return shuffleLocked() ? QStringLiteral("shuffle_locked_by_repeat") : QStringLiteral("tooltip_shuffle");
}

QString PlayerScreenState::repeatTooltipKey() const {
    return repeatLocked() ? QStringLiteral("repeat_locked_by_shuffle") : QStringLiteral("tooltip_repeat");
}

// From here on, position events no longer move the slider, though positionText() still follows the
// engine.
void PlayerScreenState::dragStarted(double value) {
    _dragPosition = value;
    _recompute();
}

void PlayerScreenState::dragMoved(double value) {
    _dragPosition = value;
    _recompute();
}

void PlayerScreenState::dragEnded(double value) {
    _dragPosition = value;
    _recompute();
    seekTo(value);
    // Dropped only after the seek was requested; the slider then returns to the last reported
    // engine position.
    _dragPosition.reset();
    _recompute();
}

void PlayerScreenState::seekTo(double value) {
    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    // Live streams are not seekable here, and llround has no meaningful result for NaN.
    if (!handler || !currentSong() || _progress.streaming || std::isnan(value))
        return;
    const auto target = int64_t(std::llround(std::clamp(value, 0.0, _progress.max)));
    // Emitted before the seek starts, so it reports the request and not its success.
    Q_EMIT seekRequested(target);
    // Through the handler, so the media session hears of the new position too.
    fireAndForget(handler->seek(std::chrono::milliseconds(target)), QStringLiteral("seek failed: "));
}

void PlayerScreenState::toggleShuffle() {
    // A locked toggle returns before the haptic click, so the press has no effect at all.
    if (!PlayerService::instance().isAttached() || shuffleLocked())
        return;
    Platform::instance().haptics().selectionClick();
    fireAndForget(PlayerService::instance().toggleShuffle(), QStringLiteral("toggleShuffle failed: "));
}

void PlayerScreenState::cycleRepeatMode() {
    if (!PlayerService::instance().isAttached() || repeatLocked())
        return;
    Platform::instance().haptics().selectionClick();
    fireAndForget(PlayerService::instance().cycleRepeatMode(), QStringLiteral("cycleRepeatMode failed: "));
}

void PlayerScreenState::castToTv() {
    // This is a copy, so a slot that changes the current song during the signals below cannot
    // change what is cast.
    const auto song = currentSong();
    if (!song)
        return;
    Q_EMIT castRequested(songMap());
    // A web stream goes to a device the user picks; anything else is answered at once, without
    // looking at the network.
    const QString url = song->playbackUri().trimmed();
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
        Q_EMIT castSheetRequested();
        return;
    }
    _cast(*song);
}

void PlayerScreenState::castTo(const QString& udn) {
    const auto song = currentSong();
    if (!song)
        return;
    // castSong() receives only the song, so the device has to be chosen beforehand.
    RendererCastService::instance().choose(udn);
    _cast(*song);
}

void PlayerScreenState::_cast(const Song& song) {
    // The ticket and song are parameters, not captures: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the first suspension.
    fireAndForget(
        [](RequestTicket alive, Song cast) -> QCoro::Task<> {
            const QString answer = co_await CastService::instance().castSong(cast);
            // The answer is for the screen that asked; a closed player says nothing.
            if (alive && !answer.isEmpty())
                SnackBarService::instance().show(answer);
        }(_lifetime.ticket(), song),
        QStringLiteral("cast error: "));
}

void PlayerScreenState::showAudioFxSheet() {
    Q_EMIT audioFxSheetRequested();
}

void PlayerScreenState::showHolographicCard() {
    const auto song = currentSong();
    if (!song)
        return;
    QVariantMap map = songMap();
    // Inserted as displayArtist() returns it, without the shownArtist() step that artist()
    // applies.
    map.insert(QStringLiteral("displayArtist"), song->displayArtist());
    Q_EMIT holographicCardRequested(map);
}

void PlayerScreenState::showLyricsSheet() {
    if (!currentSong())
        return;
    Platform::instance().haptics().lightImpact();
    Q_EMIT lyricsSheetRequested(songMap());
}
