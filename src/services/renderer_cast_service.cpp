// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/renderer_cast_service.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/media_renderers.h"
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/localization.h"
#include "services/player_service.h"

#include <QJSEngine>
#include <QUrl>

#include <pugixml.hpp>

#include <sstream>

namespace {

// Plays a stream address on a UPnP media renderer and mirrors that device's state back into the
// player. choose() must name a device before castMedia() sends it the address and Play; after
// that, events and the poll both feed _setState(), which informs the views and the audio handler.
// The cast, the poll, the volume read and the pause and volume commands note _generation before
// waiting, and drop what is out of date once a newer cast or a stop has raised it. A device that
// vanishes leaves the session in the lost state, while _endSession() brings it back to idle.
const QString kInstance = QStringLiteral("0");

/// One action of instance 0 with up to two more arguments and one output. Not a coroutine: GCC 12
/// cannot keep braced argument lists alive across a co_await, so coroutines build none.
QCoro::Task<QStringList> call(MediaRenderers& r, const QString& udn, const QString& service,
                              const QString& action, const QString& name1 = {}, const QString& value1 = {},
                              const QString& name2 = {}, const QString& value2 = {},
                              const QString& output = {}) {
    // Only an empty name leaves an argument out; an empty value is still sent under its name. Stop
    // therefore carries InstanceID alone, while SetVolume carries InstanceID, Channel and
    // DesiredVolume in that order.
    MediaRenderers::Arguments args{{QStringLiteral("InstanceID"), kInstance}};
    if (!name1.isEmpty())
        args.append({name1, value1});
    if (!name2.isEmpty())
        args.append({name2, value2});
    QStringList outputs;
    if (!output.isEmpty())
        outputs << output;
    return r.invoke(udn, service, action, std::move(args), std::move(outputs));
}

const QString kAvt = MediaRenderers::kAVTransport;
const QString kRc = MediaRenderers::kRenderingControl;

/// The renderer's transport states that end a cast's sound.
RendererCastService::State stateFromTransport(const QString& transport, RendererCastService::State current) {
    using S = RendererCastService::State;
    if (transport == QLatin1String("PLAYING"))
        return S::playing;
    if (transport == QLatin1String("PAUSED_PLAYBACK") || transport == QLatin1String("PAUSED_RECORDING"))
        return S::paused;
    if (transport == QLatin1String("TRANSITIONING"))
        return S::buffering;
    // While connecting, a stop is the old item ending or the new one not yet begun, so it must not
    // show as the end of the cast: connecting with STOPPED stays connecting, playing with STOPPED
    // becomes stopped.
    if (transport == QLatin1String("STOPPED") || transport == QLatin1String("NO_MEDIA_PRESENT"))
        return current == S::connecting ? current : S::stopped;
    // Text not known here, including the empty text of an answer without a value, changes nothing.
    return current;
}

// The device name is inserted last, so it replaces a "device" entry that the extra arguments might
// hold.
QString castText(const char* key, const QString& device, const QVariantMap& more = {}) {
    QVariantMap args = more;
    args.insert(QStringLiteral("device"), device);
    return Localization::instance().tr(QString::fromLatin1(key), args);
}

} // namespace

RendererCastService& RendererCastService::instance() {
    static RendererCastService* s = new RendererCastService(); // lives as long as the process
    return *s;
}

// The QML engine would otherwise take ownership of the object it is handed and could delete it,
// while C++ code still reaches the same object through instance().
RendererCastService* RendererCastService::create(QQmlEngine*, QJSEngine*) {
    RendererCastService* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void RendererCastService::registerOn(ChannelRegistry& registry) {
    registry.setMethodHandler(QStringLiteral("com.tembrolabs.tembroplayer/cast"),
                              &RendererCastService::_handle);
}

// Both parameters are taken by value because the coroutine can outlive the call that started it.
// An unknown method throws inside the coroutine, so the exception appears when the task is
// awaited.
QCoro::Task<QVariant> RendererCastService::_handle(QString method, QVariant arguments) {
    if (method != QLatin1String("castMedia"))
        throw MissingPluginException(QStringLiteral("No implementation found for method ") + method);
    co_return co_await instance().castMedia(arguments.toMap());
}

RendererCastService::RendererCastService() {
    connect(&PlayerService::instance(), &PlayerService::currentSongChanged, this,
            &RendererCastService::_onCurrentSongChanged);
    // While the device plays, this computer stays quiet (a new song loads here before it follows).
    connect(&PlayerService::instance(), &PlayerService::playerStateChanged, this, [this](bool playing) {
        // pauseHere() is used because an ordinary pause goes to the device during a cast and would
        // silence the wrong side. A lost cast is excepted, so that playing on this computer is
        // possible again.
        KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
        if (playing && handler && active() && _state != State::lost)
            fireAndForget(handler->pauseHere(), QStringLiteral("cast error: "));
    });
    // Fires once for each opening of the sheet; sheetOpened() resets the flag and starts the wait
    // again.
    _searchTimer.setSingleShot(true);
    _searchTimer.setInterval(kNothingFoundMs);
    connect(&_searchTimer, &QTimer::timeout, this, [this] {
        _waitedLongEnough = true;
        Q_EMIT searchChanged();
    });
    _pollTimer.setInterval(kPollMs);
    connect(&_pollTimer, &QTimer::timeout, this,
            [this] { fireAndForget(_poll(), QStringLiteral("cast poll error: ")); });
}

void RendererCastService::_onCurrentSongChanged() {
    if (!active() || _state == State::lost || _state == State::connecting)
        return;
    const auto song = PlayerService::instance().currentSong();
    if (!song)
        return;
    const QString url = song->playbackUri().trimmed();
    // castMedia() stores the trimmed address, so the trimmed one is compared here. Without this
    // test, a change signal for the song already being cast would stop and restart its stream.
    if (url == _castUrl)
        return;
    // The cast goes on with the next station or episode; a local file cannot follow, so it plays here
    // (the cast ends before the handler goes on to load the song, which then plays on this computer).
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) {
        stopCasting();
        return;
    }
    // castMedia() looks its target up in _selected, and choose() may have pointed that at another
    // device without a cast following. The next song must stay on the device that is playing.
    _selected = _udn;
    const QVariantMap arguments{
        {QStringLiteral("url"), url},
        {QStringLiteral("title"), song->title},
        {QStringLiteral("artist"), song->displayArtist()},
        {QStringLiteral("artworkUrl"), song->artworkUrl.value_or(QString())},
        {QStringLiteral("isLive"), song->sourceKind == SongSourceKind::radio},
    };
    fireAndForget(_follow(arguments), QStringLiteral("cast error: "));
}

// Nobody waits for the answer of a cast started by a song change, so its failure is turned into a
// signal instead of an exception.
QCoro::Task<> RendererCastService::_follow(QVariantMap arguments) {
    try {
        co_await castMedia(std::move(arguments));
    } catch (const PlatformException& e) {
        debugLog(QStringLiteral("cast error: ") + e.message);
        Q_EMIT castFailed(e.message);
    }
}

MediaRenderers& RendererCastService::_renderers() {
    // Tests replace the platform's renderers; the signals follow whichever is installed now.
    MediaRenderers& r = Platform::instance().renderers();
    // Connecting on each call would pile up connections, and one event would then be handled
    // several times.
    if (_connected != &r) {
        _connected = &r;
        connect(&r, &MediaRenderers::renderersChanged, this, &RendererCastService::_onRenderersChanged);
        connect(&r, &MediaRenderers::lastChange, this, &RendererCastService::_onLastChange);
        connect(&r, &MediaRenderers::watchLost, this, [this](const QString& udn, const QString& service) {
            if (udn != _udn || !active() || _state == State::lost)
                return;
            // A refused or expired subscription is asked for again, once per cast (a device that keeps
            // refusing is followed by the poll alone); a device that is gone fails the poll.
            if (!_rewatched.contains(service)) {
                // Marked before watch() is called, so a second loss of the same subscription finds
                // the mark and cannot start an endless round of refusals. castMedia() clears the
                // marks for the next cast.
                _rewatched.insert(service);
                _renderers().unwatch(udn, service);
                _renderers().watch(udn, service);
            }
            fireAndForget(_poll(), QStringLiteral("cast poll error: "));
        });
    }
    return r;
}

QList<MediaRendererInfo> RendererCastService::_renderersNow() const {
    // The cast is needed because _renderers() may have to connect signals on its first use, which
    // changes the service but not the list returned here.
    return const_cast<RendererCastService*>(this)->_renderers().renderers();
}

QList<MediaRendererInfo> RendererCastService::_listed() const {
    QList<MediaRendererInfo> list;
    for (const MediaRendererInfo& r : _renderersNow())
        if (!_unanswered.contains(r.udn))
            list << r;
    return list;
}

QVariantList RendererCastService::renderers() const {
    QVariantList list;
    for (const MediaRendererInfo& r : _listed())
        list << QVariantMap{{QStringLiteral("udn"), r.udn},
                            {QStringLiteral("name"), r.friendlyName},
                            {QStringLiteral("model"), r.modelName},
                            {QStringLiteral("icon"), r.iconUrl},
                            {QStringLiteral("current"), active() && r.udn == _udn}};
    return list;
}

void RendererCastService::_onRenderersChanged() {
    Q_EMIT renderersChanged();
    Q_EMIT searchChanged();
    if (!active() || _state == State::lost)
        return;
    // The unfiltered list is searched: a device hidden from the sheet for not answering a check is
    // still known to the network and must not end a cast by its absence from _listed().
    for (const MediaRendererInfo& r : _renderersNow())
        if (r.udn == _udn)
            return;
    debugLog(QStringLiteral("cast error: ") + _deviceName + QStringLiteral(" left the network"));
    _lose();
}

void RendererCastService::sheetOpened() {
    _sheetOpen = true;
    _waitedLongEnough = false;
    _searchTimer.start();
    _renderers().search();
    // A device switched off without saying goodbye stays known until its announcement runs out
    // (minutes): each one known is asked once, and one that does not answer is left out of this sheet.
    _unanswered.clear();
    // Checks from an earlier opening may still be waiting. They carry the older number, so their
    // late failures cannot hide a device from the list that was just cleared.
    const quint64 round = ++_checkRound;
    // The device of the running cast is not checked, as the poll already asks it the same
    // question.
    for (const MediaRendererInfo& r : _renderersNow())
        if (!(active() && r.udn == _udn))
            fireAndForget(_check(r.udn, round), QStringLiteral("cast check error: "));
    Q_EMIT renderersChanged();
    Q_EMIT searchChanged();
}

// Success needs no action, because sheetOpened() has already listed every known device again. Only
// a failure to answer changes the list.
QCoro::Task<> RendererCastService::_check(QString udn, quint64 round) {
    try {
        co_await call(_renderers(), udn, kAvt, QStringLiteral("GetTransportInfo"), {}, {}, {}, {},
                      QStringLiteral("CurrentTransportState"));
    } catch (const MediaRendererError& e) {
        if (e.kind == MediaRendererError::Kind::fault || round != _checkRound)
            co_return; // it answered, if only with a refusal; or the sheet was opened again
        debugLog(QStringLiteral("cast: a renderer did not answer and is left out: ") + e.message);
        // The device stays hidden until the next sheetOpened() clears the set, even if it answers
        // something else in the meantime.
        _unanswered.insert(udn);
        Q_EMIT renderersChanged();
        Q_EMIT searchChanged();
    }
}

void RendererCastService::sheetClosed() {
    _sheetOpen = false;
    // Stopped so that the wait cannot run out and raise _waitedLongEnough for a sheet that is no
    // longer open.
    _searchTimer.stop();
    Q_EMIT searchChanged();
}

// Only notes the choice. Nothing is sent and a running cast goes on until castMedia() is called,
// which fails with NO_DEVICE if the device has left the list by then.
void RendererCastService::choose(const QString& udn) {
    _selected = udn;
}

QString RendererCastService::stateName() const {
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // State added later; the return after the switch covers values outside the enum.
    switch (_state) {
    case State::idle:
        return {};
    case State::connecting:
        return QStringLiteral("connecting");
    case State::playing:
        return QStringLiteral("playing");
    case State::paused:
        return QStringLiteral("paused");
    case State::buffering:
        return QStringLiteral("buffering");
    case State::stopped:
        return QStringLiteral("stopped");
    case State::lost:
        return QStringLiteral("lost");
    }
    return {};
}

QString RendererCastService::statusText() const {
    switch (_state) {
    case State::idle:
        return {};
    case State::connecting:
    // Both states share one text, so a device that pauses to refill its buffer in the middle of a
    // stream reads as connecting again.
    case State::buffering:
        return castText("cast_connecting_to", _deviceName);
    case State::playing:
        return castText("cast_playing_on", _deviceName);
    case State::paused:
        return castText("cast_paused_on", _deviceName);
    case State::stopped:
        return castText("cast_stopped_on", _deviceName);
    case State::lost:
        return castText("cast_lost", _deviceName);
    }
    return {};
}

void RendererCastService::_setState(State state) {
    // Most polls report the state already known, and this keeps them from raising signals and
    // disturbing the handler. castMedia() has to reset _state by hand to get past it.
    if (_state == state)
        return;
    _state = state;
    // Setting the interval of a running QTimer starts it afresh, so after a change of state the
    // next poll is a whole kPollMs away.
    _pollTimer.setInterval(kPollMs);
    // Only idle and lost end the polling. It keeps running while paused or stopped, since the
    // device can also be operated from its own side.
    if (state == State::idle || state == State::lost)
        _pollTimer.stop();
    else if (!_pollTimer.isActive())
        _pollTimer.start();
    Q_EMIT stateChanged();
    Q_EMIT renderersChanged(); // the "current" mark
    // The player's transport (and what MPRIS says) follows the renderer while it has the sound.
    if (KorvaneAudioHandler* handler = PlayerService::instance().audioHandler()) {
        // Set at each change instead of once, because the audio handler can be null when an
        // earlier change happens. _state already holds the new value here, so a handler that asks
        // back gets the current answer.
        handler->setRemoteTransport(this);
        handler->remoteStateChanged();
    }
}

// The test makes the call repeatable: a play key pressed while the device is already playing does
// nothing, where a bare toggle would pause it. remotePause() mirrors this.
void RendererCastService::remotePlay() {
    if (!playing())
        togglePlayPause();
}

void RendererCastService::remotePause() {
    if (playing())
        togglePlayPause();
}

QString RendererCastService::_mimeTypeFromName(const QString& url) {
    // Taking the path alone drops the query and fragment, and lower case makes the endings match:
    // "/Live.MP3?id=7" is compared as "/live.mp3" and gives audio/mpeg. A name with no listed
    // ending gives an empty string, which makes castMedia() ask the server.
    const QString path = QUrl(url).path().toLower();
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral(".mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral(".aac"), QStringLiteral("audio/aac")},
        {QStringLiteral(".m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral(".mp4"), QStringLiteral("audio/mp4")},
        {QStringLiteral(".ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral(".oga"), QStringLiteral("audio/ogg")},
        {QStringLiteral(".opus"), QStringLiteral("audio/ogg")},
        {QStringLiteral(".flac"), QStringLiteral("audio/flac")},
        {QStringLiteral(".wav"), QStringLiteral("audio/wav")},
        {QStringLiteral(".wma"), QStringLiteral("audio/x-ms-wma")},
        {QStringLiteral(".m3u8"), QStringLiteral("application/vnd.apple.mpegurl")},
    };
    for (const auto& [ext, type] : types)
        if (path.endsWith(ext))
            return type;
    return {};
}

// Builds the DIDL-Lite description sent along with the address. The tree is written by pugixml so
// that titles and addresses are escaped on output: a title "A & B" is written as "A &amp; B",
// where joined strings would give broken XML.
QString RendererCastService::_didlFor(const QString& url, const QString& title, const QString& artist,
                                      const QString& artworkUrl, bool isLive, const QString& mimeType) {
    pugi::xml_document doc;
    auto root = doc.append_child("DIDL-Lite");
    root.append_attribute("xmlns") = "urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/";
    root.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
    root.append_attribute("xmlns:upnp") = "urn:schemas-upnp-org:metadata-1-0/upnp/";
    auto item = root.append_child("item");
    item.append_attribute("id") = "tembro-0";
    item.append_attribute("parentID") = "-1";
    item.append_attribute("restricted") = "1";
    auto text = [&](const char* name, const QString& value) {
        item.append_child(name).text().set(value.toUtf8().constData());
    };
    text("dc:title", title);
    if (!artist.isEmpty()) {
        text("upnp:artist", artist);
        text("dc:creator", artist);
    }
    if (!artworkUrl.isEmpty())
        text("upnp:albumArtURI", artworkUrl);
    text("upnp:class", isLive ? QStringLiteral("object.item.audioItem.audioBroadcast")
                              : QStringLiteral("object.item.audioItem.musicTrack"));
    auto res = item.append_child("res");
    const QString type = mimeType.isEmpty() ? QStringLiteral("*") : mimeType;
    // DLNA.ORG_OP=00: no seeking by bytes or time, as a live stream allows; CI=0: not transcoded.
    const QString fourth =
        isLive
            ? QStringLiteral("DLNA.ORG_OP=00;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000")
            : QStringLiteral("*");
    // The four fields are protocol, network, type and extras. A live MP3 stream starts with
    // "http-get:*:audio/mpeg:DLNA.ORG_OP=00", while a track of unknown type becomes
    // "http-get:*:*:*", which leaves the device to find out the format itself.
    res.append_attribute("protocolInfo") =
        (QStringLiteral("http-get:*:") + type + QLatin1Char(':') + fourth).toUtf8().constData();
    res.text().set(url.toUtf8().constData());
    std::ostringstream out;
    // Raw and without the XML declaration, because the text travels as the value of an action
    // argument and not as a document of its own.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

// An empty optional means that the event does not mention the value, and the caller then keeps
// what it knows. This is the normal case, as an event need only name what changed.
std::optional<QString> RendererCastService::_lastChangeValue(const QString& xml, const QString& name) {
    const QByteArray bytes = xml.toUtf8();
    // Measured on the UTF-8 bytes that the parser would get, and before parsing, so an oversized
    // event costs no tree.
    if (bytes.size() > kMaxLastChangeBytes)
        return std::nullopt;
    pugi::xml_document doc;
    // No DOCTYPE processing: pugixml never resolves entities beyond the five predefined ones.
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    const QByteArray wanted = name.toUtf8();
    // Actions are sent to instance 0 alone, so values of other instances do not concern this cast.
    for (pugi::xml_node instance : doc.document_element().children()) {
        if (std::string_view(instance.name()) != "InstanceID" ||
            std::string_view(instance.attribute("val").value()) != "0")
            continue;
        for (pugi::xml_node v : instance.children()) {
            if (std::string_view(v.name()) != wanted.constData())
                continue;
            // Volume can be listed once per channel. With LF at 40 and Master at 55 the result is
            // 55; an element without a channel, such as TransportState, is taken as it is.
            const pugi::xml_attribute channel = v.attribute("channel");
            if (channel && std::string_view(channel.value()) != "Master")
                continue;
            return QString::fromUtf8(v.attribute("val").value());
        }
    }
    return std::nullopt;
}

void RendererCastService::_onLastChange(const QString& udn, const QString& service, const QString& xml) {
    // After a move to another device, late events of the previous one can still arrive. Without
    // the test on the device they would overwrite the state of the new cast.
    if (udn != _udn || !active() || _state == State::lost)
        return;
    if (service == MediaRenderers::kAVTransport) {
        if (const auto transport = _lastChangeValue(xml, QStringLiteral("TransportState")))
            _setState(stateFromTransport(*transport, _state));
    } else if (service == MediaRenderers::kRenderingControl) {
        if (const auto v = _lastChangeValue(xml, QStringLiteral("Volume"))) {
            bool ok = false;
            const int volume = v->toInt(&ok);
            // Text that is not a number leaves the known volume alone instead of setting it to 0.
            if (ok && volume != _volume) {
                _volume = std::clamp(volume, 0, 100);
                Q_EMIT volumeChanged();
            }
        }
    }
}

// Rethrows the stored exception to sort it by type. A refusal quotes the device's own message, cut
// to 200 characters because its length is up to the device; exceptions of other types end up with
// the unreachable text.
QString RendererCastService::_errorText(const std::exception_ptr& error) const {
    try {
        std::rethrow_exception(error);
    } catch (const MediaRendererError& e) {
        switch (e.kind) {
        case MediaRendererError::Kind::fault:
            return castText("cast_error_refused", _deviceName,
                            {{QStringLiteral("reason"), e.message.left(200)}});
        case MediaRendererError::Kind::timeout:
            return castText("cast_error_timeout", _deviceName);
        case MediaRendererError::Kind::unreachable:
        case MediaRendererError::Kind::unknown:
            return castText("cast_error_unreachable", _deviceName);
        }
    } catch (...) {
    }
    return castText("cast_error_unreachable", _deviceName);
}

// A bad address or a missing device throws before anything is changed, so a cast already running
// goes on undisturbed. A renderer error comes later and ends the session before it is thrown. The
// answer is a text to show, or an empty string when a newer cast has taken over.
QCoro::Task<QVariant> RendererCastService::castMedia(QVariantMap arguments) {
    const QString url = arguments.value(QStringLiteral("url")).toString().trimmed();
    const QString title = arguments.value(QStringLiteral("title")).toString();
    const QString artist = arguments.value(QStringLiteral("artist")).toString();
    const QString artwork = arguments.value(QStringLiteral("artworkUrl")).toString();
    const bool isLive = arguments.value(QStringLiteral("isLive")).toBool();
    const QUrl parsed(url);
    if (!parsed.isValid() ||
        (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        throw PlatformException(QStringLiteral("BAD_URL"),
                                Localization::instance().tr(QStringLiteral("cast_not_a_stream")));

    MediaRenderers& renderers = _renderers();
    // Holds a copy, since the list of renderers may change during the waits below.
    std::optional<MediaRendererInfo> target;
    for (const MediaRendererInfo& r : renderers.renderers())
        if (r.udn == _selected)
            target = r;
    if (!target)
        throw PlatformException(QStringLiteral("NO_DEVICE"),
                                Localization::instance().tr(QStringLiteral("cast_choose_device")));

    // From here on, steps of earlier casts count as overtaken. If one waits with number 5 and this
    // call raises the counter to 6, the older one finds 5 against 6 on waking and leaves without
    // touching the new session.
    const quint64 generation = ++_generation;
    // A cast to another device ends the one before; the new device takes over.
    if (active() && _udn != target->udn) {
        const QString previous = _udn;
        renderers.unwatch(previous, MediaRenderers::kAVTransport);
        renderers.unwatch(previous, MediaRenderers::kRenderingControl);
        fireAndForget(_stopOn(previous), QStringLiteral("cast stop error: "));
    }
    // Some renderers queue a new address behind the one playing (and a station never ends): the
    // device is stopped first, so the new item plays at once.
    const bool wasPlayingThere = active() && _udn == target->udn && _state != State::lost;
    _udn = target->udn;
    _deviceName = target->friendlyName;
    _castUrl = url;
    _rewatched.clear();
    // -1 lies outside the range of 0 to 100 that a read volume is clamped to, so the first volume
    // read from the device differs from it and is signalled.
    _volume = -1;
    Q_EMIT volumeChanged();
    _state = State::idle; // so that connecting always notifies
    _setState(State::connecting);
    // Overtaken before it played: a newer cast gives its own answer; a stop says so.
    const auto overtaken = [this, device = _deviceName]() {
        return active() ? QVariant(QString()) : QVariant(castText("cast_stopped_on", device));
    };
    debugLog(QStringLiteral("cast: ") + url + QStringLiteral(" to ") + _deviceName);

    QString mime = _mimeTypeFromName(url);
    if (mime.isEmpty())
        mime = _probedTypes.value(url);
    if (mime.isEmpty()) {
        // Streams without a telling name (most stations): the server's own type, asked briefly (some
        // stream servers never answer HEAD; the wait is bounded and the answer kept for next time).
        try {
            HttpRequest head;
            head.method = "HEAD";
            head.url = parsed;
            head.timeoutMs = kProbeTimeoutMs;
            head.maxBodyBytes = 4096;
            const HttpResponse answer = co_await Platform::instance().http().send(std::move(head));
            // Parameters are cut off, so "Audio/MPEG; charset=utf-8" becomes "audio/mpeg". Types
            // outside audio/ and application/, such as the text/html of a web page, do not
            // describe a stream and are ignored.
            const QString type = QString::fromLatin1(answer.header("Content-Type"))
                                     .section(QLatin1Char(';'), 0, 0)
                                     .trimmed()
                                     .toLower();
            if (answer.ok() &&
                (type.startsWith(QLatin1String("audio/")) || type.startsWith(QLatin1String("application/"))))
                mime = type;
        } catch (...) {
        }
        if (generation != _generation)
            co_return overtaken();
        if (mime.isEmpty() && isLive)
            mime = QStringLiteral("audio/mpeg"); // what nearly every station sends
        // Keeps the memory bounded without tracking age: once 201 addresses are held, all are
        // dropped and the collection starts again with this one.
        if (_probedTypes.size() > 200)
            _probedTypes.clear();
        // The audio/mpeg assumed for a station is stored as well, so a server that never answers
        // HEAD costs the wait once and not at each cast.
        _probedTypes.insert(url, mime);
    }
    const QString didl = _didlFor(url, title, artist, artwork, isLive, mime);

    // The calls below must all reach the same device, and _udn can change while any of them waits.
    const QString udn = _udn;
    std::optional<QString> failure;
    try {
        if (wasPlayingThere) {
            try {
                co_await call(renderers, udn, kAvt, QStringLiteral("Stop"));
            } catch (const MediaRendererError& e) {
                if (e.kind != MediaRendererError::Kind::fault)
                    throw; // gone: reported below; a refused Stop (nothing playing) is fine
            }
            if (generation != _generation)
                co_return overtaken();
        }
        co_await call(renderers, udn, kAvt, QStringLiteral("SetAVTransportURI"), QStringLiteral("CurrentURI"),
                      url, QStringLiteral("CurrentURIMetaData"), didl);
        if (generation != _generation)
            co_return overtaken();
        co_await call(renderers, udn, kAvt, QStringLiteral("Play"), QStringLiteral("Speed"),
                      QStringLiteral("1"));
    } catch (...) {
        // Only noted here. The generation has to be compared first, as _endSession() would
        // otherwise tear down a newer cast because an older one failed.
        failure = _errorText(std::current_exception());
    }
    if (generation != _generation)
        co_return overtaken(); // what failed after a stop or a newer cast is no longer news
    if (failure) {
        _endSession();
        throw PlatformException(QStringLiteral("RENDERER_ERROR"), *failure);
    }

    // Subscribed before the next wait, so that a stop arriving during that wait finds both
    // subscriptions and removes them in _endSession().
    renderers.watch(udn, MediaRenderers::kAVTransport);
    renderers.watch(udn, MediaRenderers::kRenderingControl);
    // The sound moves to the renderer: this computer goes quiet.
    if (KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
        handler && PlayerService::instance().playing())
        co_await handler->pauseHere();
    if (generation != _generation)
        co_return overtaken();
    // An event may already have reported the device as playing while this call waited. Only a cast
    // still connecting moves to buffering, so that newer report is kept.
    if (_state == State::connecting)
        _setState(State::buffering);
    // Asks at once instead of leaving the view on buffering until the first tick of the timer or
    // an event.
    fireAndForget(_poll(), QStringLiteral("cast poll error: "));
    fireAndForget(_readVolume(generation), QStringLiteral("cast volume error: "));
    const QString answer = castText("cast_playing_on", _deviceName);
    co_return QVariant(answer);
}

QCoro::Task<> RendererCastService::_stopOn(QString udn) {
    co_await call(_renderers(), udn, kAvt, QStringLiteral("Stop"));
}

QCoro::Task<> RendererCastService::_readVolume(quint64 generation) {
    // An answer given before a change sent from here reached the device would put the old volume back.
    const quint64 writes = _volumeWrites;
    const bool sending = _volumeWritesSending > 0;
    const QStringList v =
        co_await call(_renderers(), _udn, kRc, QStringLiteral("GetVolume"), QStringLiteral("Channel"),
                      QStringLiteral("Master"), {}, {}, QStringLiteral("CurrentVolume"));
    bool ok = false;
    const int volume = std::clamp(v.value(0).toInt(&ok), 0, 100);
    if (generation == _generation && ok && !sending && writes == _volumeWrites && volume != _volume) {
        _volume = volume;
        Q_EMIT volumeChanged();
    }
}

QCoro::Task<> RendererCastService::_poll() {
    // _polling keeps polls from overlapping: the timer, a lost subscription and castMedia() all
    // start them, and a slow device may take longer than one interval to answer.
    if (!active() || _state == State::lost || _polling)
        co_return;
    _polling = true;
    const quint64 generation = _generation;
    const QString udn = _udn;
    try {
        const QStringList v = co_await call(_renderers(), udn, kAvt, QStringLiteral("GetTransportInfo"), {},
                                            {}, {}, {}, QStringLiteral("CurrentTransportState"));
        // A cast still connecting is passed on as buffering, which makes the poll stricter than
        // the events: STOPPED then gives stopped, where an event would leave it connecting.
        if (generation == _generation && active() && _state != State::lost)
            _setState(
                stateFromTransport(v.value(0), _state == State::connecting ? State::buffering : _state));
        // The volume too: an event the device sent can be lost on the way (GUPnP drops one that comes
        // out of order and subscribes again), and nothing else would bring a change made on the device.
        // A device that will not tell its volume keeps the one known; a device gone fails the next poll.
        if (generation == _generation && active() && _state != State::lost) {
            try {
                co_await _readVolume(generation);
            } catch (const MediaRendererError&) {
            }
        }
        _polling = false;
    } catch (const MediaRendererError& e) {
        _polling = false;
        // A fault is an answer, so the device is still there and the cast goes on. Only a failure
        // to answer, in the same cast, counts as losing it.
        if (generation != _generation || !active() || e.kind == MediaRendererError::Kind::fault)
            co_return;
        debugLog(QStringLiteral("cast error: ") + e.message);
        _lose();
    }
}

// Keeps _udn, _deviceName and _castUrl, so the status text can still name the device. The session
// stays lost until it is stopped or replaced by a new cast.
void RendererCastService::_lose() {
    MediaRenderers& renderers = _renderers();
    renderers.unwatch(_udn, MediaRenderers::kAVTransport);
    renderers.unwatch(_udn, MediaRenderers::kRenderingControl);
    _setState(State::lost);
    Q_EMIT castFailed(castText("cast_lost", _deviceName));
}

// Clears the session on this side only; a Stop for the device is up to the caller, which must copy
// _udn beforehand if it needs it after a wait.
void RendererCastService::_endSession() {
    MediaRenderers& renderers = _renderers();
    renderers.unwatch(_udn, MediaRenderers::kAVTransport);
    renderers.unwatch(_udn, MediaRenderers::kRenderingControl);
    // Raised before the signals go out, so whatever they set off already finds the waiting steps
    // of this session out of date.
    ++_generation;
    _volume = -1;
    _castUrl.clear();
    _setState(State::idle);
    Q_EMIT volumeChanged();
}

QCoro::Task<> RendererCastService::togglePlayPauseAsync() {
    if (!active() || _state == State::lost || _state == State::connecting)
        co_return;
    // Decided once before the wait. An event can change the state while the command is on its way,
    // and the state set afterwards must match the command that was sent.
    const bool pause = playing();
    const quint64 generation = _generation;
    try {
        if (pause)
            co_await call(_renderers(), _udn, kAvt, QStringLiteral("Pause"));
        else
            co_await call(_renderers(), _udn, kAvt, QStringLiteral("Play"), QStringLiteral("Speed"),
                          QStringLiteral("1"));
        // Shows the result as soon as the device accepts the command, without waiting for an event
        // or the next poll.
        if (generation == _generation)
            _setState(pause ? State::paused : State::playing);
    } catch (...) {
        if (generation == _generation)
            Q_EMIT castFailed(_errorText(std::current_exception()));
    }
}

QCoro::Task<> RendererCastService::stopCastingAsync() {
    if (!active())
        co_return;
    const QString udn = _udn;
    const bool reachable = _state != State::lost;
    // The session ends before the first wait, and a QCoro task runs up to that point at once.
    // Callers can therefore rely on the cast being over here when stopCasting() returns, however
    // long the device takes to answer.
    _endSession();
    // A lost device would only let the Stop run into its time-out.
    if (!reachable)
        co_return;
    try {
        co_await call(_renderers(), udn, kAvt, QStringLiteral("Stop"));
    } catch (...) {
        // Only logged, because for the user the cast has already ended.
        debugLog(QStringLiteral("cast stop error: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> RendererCastService::setVolumeAsync(int volume) {
    if (!active() || _state == State::lost)
        co_return;
    const int v = std::clamp(volume, 0, 100);
    const int before = _volume;
    // Shown before the device has agreed, so a slider follows the hand without delay; the old
    // value is kept for a refusal.
    _volume = v;
    Q_EMIT volumeChanged();
    const quint64 generation = _generation;
    ++_volumeWrites;
    ++_volumeWritesSending;
    try {
        co_await call(_renderers(), _udn, kRc, QStringLiteral("SetVolume"), QStringLiteral("Channel"),
                      QStringLiteral("Master"), QStringLiteral("DesiredVolume"), QString::number(v));
        --_volumeWritesSending;
    } catch (...) {
        // Lowered before the generation test, because the count outlives a single cast. Left
        // raised, it would make _readVolume() discard every later answer.
        --_volumeWritesSending;
        if (generation != _generation)
            co_return;
        // Goes back only if no later value has replaced this one. With 30 known, 50 sent and then
        // 60, a failure of 50 finds 60 and leaves it; without the 60 it returns to 30.
        if (_volume == v) {
            _volume = before;
            Q_EMIT volumeChanged();
        }
        Q_EMIT castFailed(_errorText(std::current_exception()));
    }
}

void RendererCastService::togglePlayPause() {
    fireAndForget(togglePlayPauseAsync(), QStringLiteral("cast error: "));
}

void RendererCastService::stopCasting() {
    fireAndForget(stopCastingAsync(), QStringLiteral("cast error: "));
}

void RendererCastService::setVolume(int volume) {
    fireAndForget(setVolumeAsync(volume), QStringLiteral("cast error: "));
}

void RendererCastService::playHere() {
    // Stopping comes first because play goes to the device while it holds the transport. The
    // session is already idle when this returns, so the play below is meant for this computer.
    stopCasting();
    if (KorvaneAudioHandler* handler = PlayerService::instance().audioHandler())
        fireAndForget(handler->play(), QStringLiteral("play failed: "));
}
