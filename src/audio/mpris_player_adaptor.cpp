// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/mpris_player_adaptor.h"

#include "audio/base_audio_handler.h"
#include "platform/async.h"

#include <QDBusMessage>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Presents a BaseAudioHandler to desktop media controls over D-Bus. The property getters compute
// their values from the handler on each call, and the only playback data kept here is the last
// snapshot, used to work out what changed. Handler signals lead to notifyChanges, which compares a
// fresh snapshot with that one and sends the differences. Commands and property writes go the
// other way: they are checked here and handed to the handler, and clients see the result once the
// handler signals it. The handler counts in milliseconds and MPRIS in microseconds, so times are
// converted at this border.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kCommandError = QStringLiteral("MPRIS command error: ");

} // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* parent, BaseAudioHandler* handler, QDBusConnection bus,
                                       const QString& objectPath)
    : QDBusAbstractAdaptor(parent), _handler(handler), _bus(std::move(bus)), _objectPath(objectPath) {
    // Taken before the signals are connected, so the first notification carries only what has
    // changed since construction.
    _lastSent = snapshot();
    connect(handler, &BaseAudioHandler::playbackStateChanged, this, &MprisPlayerAdaptor::notifyChanges);
    connect(handler, &BaseAudioHandler::queueChanged, this, &MprisPlayerAdaptor::notifyChanges);
    connect(handler, &BaseAudioHandler::mediaItemChanged, this, &MprisPlayerAdaptor::notifyChanges);
    connect(handler, &BaseAudioHandler::volumeChanged, this, &MprisPlayerAdaptor::notifyChanges);
    // Milliseconds become microseconds: 1500 is emitted as 1500000. Seek and SetPosition do not
    // emit Seeked themselves; it comes only from the handler's own signal.
    connect(handler, &BaseAudioHandler::seeked, this,
            [this](qint64 positionMs) { Q_EMIT Seeked(positionMs * 1000); });
}

// The keys go out on the bus as they stand, so they must match the Q_PROPERTY names. A new
// property that can change has to be added here too, or notifyChanges will never announce it.
QVariantMap MprisPlayerAdaptor::snapshot() const {
    // Position is left out on purpose: clients read it (and follow Seeked) instead of being flooded.
    return {{QStringLiteral("PlaybackStatus"), playbackStatus()},
            {QStringLiteral("LoopStatus"), loopStatus()},
            {QStringLiteral("Rate"), rate()},
            {QStringLiteral("Shuffle"), shuffle()},
            {QStringLiteral("Metadata"), metadata()},
            {QStringLiteral("Volume"), volume()},
            {QStringLiteral("CanGoNext"), canGoNext()},
            {QStringLiteral("CanGoPrevious"), canGoPrevious()},
            {QStringLiteral("CanPlay"), canPlay()},
            {QStringLiteral("CanPause"), canPause()},
            {QStringLiteral("CanSeek"), canSeek()}};
}

void MprisPlayerAdaptor::notifyChanges() {
    const QVariantMap now = snapshot();
    QVariantMap changed;
    // Metadata is compared as one value, so a change to a single entry sends the whole map again.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (_lastSent.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Stored before sending, and the result of the send is not checked: a value counts as
    // announced until it changes again.
    _lastSent = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        _objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and the names of invalidated properties.
    // The last list is empty because each changed property is sent with its value.
    signal << kPlayerInterface << changed << QStringList();
    _bus.send(signal);
}

QString MprisPlayerAdaptor::playbackStatus() const {
    if (!_handler || !_handler->mediaItem())
        return QStringLiteral("Stopped");
    const PlaybackState& s = _handler->playbackState();
    switch (s.processingState) {
    case ProcessingState::idle:
        return QStringLiteral("Stopped");
    // The item is still set after the end, so this reads Paused whatever the playing flag says.
    case ProcessingState::completed:
        return QStringLiteral("Paused");
    case ProcessingState::ready:
        return s.playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
    default:
        // Loading or buffering: nothing is heard yet, whatever the user asked for.
        return QStringLiteral("Paused");
    }
}

QString MprisPlayerAdaptor::loopStatus() const {
    if (!_handler)
        return QStringLiteral("None");
    switch (_handler->playbackState().repeatMode) {
    case AudioServiceRepeatMode::one:
        return QStringLiteral("Track");
    // MPRIS has no group repeat, so both modes read as Playlist. A client that writes Playlist
    // back selects all, not group.
    case AudioServiceRepeatMode::all:
    case AudioServiceRepeatMode::group:
        return QStringLiteral("Playlist");
    case AudioServiceRepeatMode::none:
        break;
    }
    return QStringLiteral("None");
}

// An unknown word leaves the mode as it is; only an exact "None" reaches the handler with the
// default set here.
void MprisPlayerAdaptor::setLoopStatus(const QString& status) {
    if (!_handler)
        return;
    AudioServiceRepeatMode mode = AudioServiceRepeatMode::none;
    if (status == QLatin1String("Track"))
        mode = AudioServiceRepeatMode::one;
    else if (status == QLatin1String("Playlist"))
        mode = AudioServiceRepeatMode::all;
    else if (status != QLatin1String("None"))
        return;
    fireAndForget(_handler->setRepeatMode(mode), kCommandError);
}

double MprisPlayerAdaptor::rate() const {
    return _handler ? _handler->playbackState().speed : 1.0;
}

void MprisPlayerAdaptor::setRate(double rate) {
    // Zero means pause in MPRIS; values outside the advertised range are ignored.
    if (!_handler)
        return;
    // Must come before the range check, which would drop 0 as being below the minimum of 0.5.
    if (rate == 0.0) {
        Pause();
        return;
    }
    // NaN compares false with both limits and would pass them, hence the isfinite test. A rate of
    // 0.25 is ignored, while 2.0 is accepted.
    if (!std::isfinite(rate) || rate < minimumRate() || rate > maximumRate())
        return;
    fireAndForget(_handler->setSpeed(rate), kCommandError);
}

bool MprisPlayerAdaptor::shuffle() const {
    return _handler && _handler->playbackState().shuffleMode != AudioServiceShuffleMode::none;
}

void MprisPlayerAdaptor::setShuffle(bool shuffle) {
    if (_handler)
        fireAndForget(
            _handler->setShuffleMode(shuffle ? AudioServiceShuffleMode::all : AudioServiceShuffleMode::none),
            kCommandError);
}

QDBusObjectPath MprisPlayerAdaptor::currentTrackId() const {
    if (!_handler || !_handler->mediaItem())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    // Works on a copy of the id: "-42" ends up as /org/tembroplayer/track/m42.
    QString id = _handler->mediaItem()->id;
    // Object paths allow letters, digits and "_" only; remote items have negative ids.
    id.replace(QLatin1Char('-'), QLatin1Char('m'));
    // isLetterOrNumber also accepts letters such as "é", so the limit of 128 is needed to keep the
    // path to ASCII.
    for (QChar& c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return QDBusObjectPath(QStringLiteral("/org/tembroplayer/track/") + id);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    if (!_handler || !_handler->mediaItem())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(currentTrackId())}};
    const MediaItem& item = *_handler->mediaItem();
    // The media item's artist ends in the player's name for phone notifications; desktops show the
    // player's name themselves, so the artist goes alone.
    static const QString kPlayerSuffix = QStringLiteral(" • Tembro Player");
    QString artist = item.artist;
    if (artist.endsWith(kPlayerSuffix))
        artist.chop(kPlayerSuffix.size());
    QVariantMap map{{QStringLiteral("mpris:trackid"), QVariant::fromValue(currentTrackId())},
                    {QStringLiteral("xesam:title"), item.title},
                    {QStringLiteral("xesam:artist"), QStringList{artist}},
                    {QStringLiteral("xesam:album"), item.album}};
    if (item.duration)
        map.insert(QStringLiteral("mpris:length"), qlonglong(item.duration->count()) * 1000);
    if (item.artUri)
        map.insert(QStringLiteral("mpris:artUrl"), item.artUri->toString(QUrl::FullyEncoded));
    // The function runs on every metadata read and every notifyChanges, so it should be quick.
    if (_extras) {
        const QVariantMap extras = _extras();
        // Keys set above win, but an optional one that was left out, such as mpris:length, can be
        // filled from here.
        for (auto it = extras.cbegin(); it != extras.cend(); ++it)
            if (!map.contains(it.key()))
                map.insert(it.key(), it.value());
    }
    return map;
}

// Announces the new extras at once. If the data behind the function changes later, clients hear of
// it only at the next notifyChanges.
void MprisPlayerAdaptor::setMetadataExtras(MetadataExtras extras) {
    _extras = std::move(extras);
    notifyChanges();
}

double MprisPlayerAdaptor::volume() const {
    return _handler ? _handler->volume() : 1.0;
}

void MprisPlayerAdaptor::setVolume(double volume) {
    // std::clamp would let NaN through, so it is stopped first. 3.5 becomes 2.0 and -1 becomes 0.
    if (_handler && std::isfinite(volume))
        _handler->setVolume(std::clamp(volume, 0.0, 2.0)); // above 1.0 the player boosts
}

qlonglong MprisPlayerAdaptor::position() const {
    return _handler ? qlonglong(_handler->currentPosition().count()) * 1000 : 0;
}

// Depends only on the queue having entries, not on the place in it, so it stays true on the last
// track.
bool MprisPlayerAdaptor::canGoNext() const {
    return _handler && !_handler->queue().isEmpty();
}
bool MprisPlayerAdaptor::canGoPrevious() const {
    return _handler && !_handler->queue().isEmpty();
}
bool MprisPlayerAdaptor::canPlay() const {
    return _handler && _handler->mediaItem().has_value();
}
bool MprisPlayerAdaptor::canPause() const {
    return _handler && _handler->mediaItem().has_value();
}

bool MprisPlayerAdaptor::canSeek() const {
    // The engine knows: a file can seek, a live stream cannot.
    return _handler && _handler->mediaItem() && _handler->canSeek();
}

// An unknown length must stay distinct from 0, or Seek would take every forward jump as past the
// end.
std::optional<qlonglong> MprisPlayerAdaptor::lengthUs() const {
    if (!_handler || !_handler->mediaItem() || !_handler->mediaItem()->duration)
        return std::nullopt;
    return qlonglong(_handler->mediaItem()->duration->count()) * 1000;
}

void MprisPlayerAdaptor::Next() {
    if (_handler)
        fireAndForget(_handler->skipToNext(), kCommandError);
}

void MprisPlayerAdaptor::Previous() {
    if (_handler)
        fireAndForget(_handler->skipToPrevious(), kCommandError);
}

void MprisPlayerAdaptor::Pause() {
    if (_handler)
        fireAndForget(_handler->pause(), kCommandError);
}

void MprisPlayerAdaptor::PlayPause() {
    if (!_handler)
        return;
    // Follows the playing flag rather than playbackStatus: during loading the status reads Paused,
    // yet this pauses if playing is set.
    if (_handler->playbackState().playing)
        Pause();
    else
        Play();
}

void MprisPlayerAdaptor::Stop() {
    if (_handler)
        fireAndForget(_handler->stop(), kCommandError);
}

void MprisPlayerAdaptor::Play() {
    if (_handler)
        fireAndForget(_handler->play(), kCommandError);
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    if (!canSeek())
        return;
    // The offset comes from outside: a huge one saturates rather than wrapping round to the start.
    qlonglong target = 0;
    // The builtin returns true on overflow and leaves a wrapped sum in target, which is then
    // replaced. With a known length, the saturated maximum leads to Next below.
    if (__builtin_add_overflow(position(), offset, &target))
        target = offset > 0 ? std::numeric_limits<qlonglong>::max() : 0;
    // An unknown length is never "past the end": the engine stops at the real end itself.
    if (const auto length = lengthUs(); length && target > *length) {
        Next(); // MPRIS: seeking past the end acts like Next
        return;
    }
    // At 3 s, an offset of -5 s gives -2000000, which is raised to 0. The division drops any part
    // of a millisecond.
    fireAndForget(_handler->seek(std::chrono::milliseconds(std::max<qlonglong>(0, target) / 1000)),
                  kCommandError);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    if (!canSeek() || trackId != currentTrackId())
        return; // a stale request for a track that is no longer current
    const auto length = lengthUs();
    // Unlike Seek, an out-of-range position is ignored, neither clamped nor turned into Next. A
    // position equal to the length is accepted, and with no known length only negative ones are
    // refused.
    if (position < 0 || (length && position > *length))
        return;
    fireAndForget(_handler->seek(std::chrono::milliseconds(position / 1000)), kCommandError);
}

void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    if (_handler)
        fireAndForget(_handler->openUri(QUrl(uri)), kCommandError);
}
