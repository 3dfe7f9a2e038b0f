// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audio_engine.h"

#include "audio/audio_backend.h"
#include "audio/audio_sink_chain.h"
#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"

#include <QAbstractEventDispatcher>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>

#include <gst/gst.h>

#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace {

constexpr std::chrono::milliseconds kSeekLimit{10000};
constexpr std::chrono::milliseconds kLocalPrerollLimit{4000};
// GST_PLAY_FLAG_AUDIO: decode audio only; no video or subtitle branches are ever built.
constexpr int kPlayFlagAudio = 0x2;

QHash<int, AudioEngine*>& enginesBySession() {
    static QHash<int, AudioEngine*> engines;
    return engines;
}

int nextAudioSessionId() {
    static int counter = 0;
    return ++counter;
}

bool hasProperty(GstElement* element, const char* name) {
    return element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

/// Sets a volume element to @p volume (0 … 1) and keeps it in @p field; true when the value changed.
bool setGain(GstElement* element, double& field, double volume) {
    const double clamped = std::clamp(volume, 0.0, 1.0);
    g_object_set(element, "volume", clamped, nullptr);
    if (clamped == field)
        return false;
    field = clamped;
    return true;
}

/// Whether the local file @p uri names is something other than a regular file (a FIFO, a device, a
/// folder). Asked with stat, which never blocks, because opening a FIFO blocks until someone writes to it.
bool isLocalNonRegularFile(const QUrl& uri) {
    const QByteArray path = QByteArray::fromPercentEncoding(uri.path(QUrl::FullyEncoded).toLatin1());
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return false; // a missing file is the decoder's to report, as before
    return !S_ISREG(st.st_mode);
}

/// Milliseconds as pipeline time, saturated instead of overflowing.
gint64 toClockTime(std::chrono::milliseconds ms) {
    constexpr qint64 kMax = std::numeric_limits<gint64>::max() / GST_MSECOND;
    return gint64(std::clamp<qint64>(ms.count(), 0, kMax)) * GST_MSECOND;
}

} // namespace

QString processingStateName(ProcessingState state) {
    switch (state) {
    case ProcessingState::idle:
        return QStringLiteral("idle");
    case ProcessingState::loading:
        return QStringLiteral("loading");
    case ProcessingState::buffering:
        return QStringLiteral("buffering");
    case ProcessingState::ready:
        return QStringLiteral("ready");
    case ProcessingState::completed:
        return QStringLiteral("completed");
    }
    return QStringLiteral("idle");
}

AudioEngine::AudioEngine(QObject* parent) : QObject(parent) {
    initAudioBackend(QStringLiteral("Tembro Player"));

    bool ok = false;
    const int timeout = AppSettings::instance().value(QStringLiteral("audio_load_timeout_ms")).toInt(&ok);
    if (ok && timeout > 0)
        _loadTimeout = Ms(timeout);
    const int readTimeout = AppSettings::instance().value(QStringLiteral("stream_read_timeout_s")).toInt(&ok);
    if (ok && readTimeout > 0)
        _readTimeoutS = readTimeout;

    _playbin = audio_sink_chain::makeElement("playbin", "player");
    gst_object_ref_sink(_playbin);
    try {
        _sinkBin = audio_sink_chain::buildSinkBin();
    } catch (...) {
        gst_object_unref(_playbin);
        throw;
    }
    g_object_set(_playbin, "audio-sink", _sinkBin, "flags", kPlayFlagAudio, nullptr);
    g_signal_connect(_playbin, "source-setup", G_CALLBACK(&AudioEngine::onSourceSetup), this);

    GstBus* bus = gst_element_get_bus(_playbin);
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && QByteArray(dispatcher->metaObject()->className()).contains("Glib")) {
        _busWatch = gst_bus_add_watch(bus, reinterpret_cast<GstBusFunc>(&AudioEngine::onBusMessage), this);
    } else {
        // Qt was started without the GLib loop (QT_NO_GLIB): nobody would run a bus watch, so the
        // messages are fetched on a short timer instead.
        _busPoll.setInterval(10);
        connect(&_busPoll, &QTimer::timeout, this, [this] {
            GstBus* b = gst_element_get_bus(_playbin);
            while (GstMessage* m = gst_bus_pop(b)) {
                handleMessage(m);
                gst_message_unref(m);
            }
            gst_object_unref(b);
        });
        _busPoll.start();
    }
    gst_object_unref(bus);

    _positionTimer.setInterval(200);
    connect(&_positionTimer, &QTimer::timeout, this, &AudioEngine::onPositionTick);
}

AudioEngine* AudioEngine::forSession(int id) {
    return enginesBySession().value(id, nullptr);
}

AudioEngine::~AudioEngine() {
    if (_audioSessionId > 0)
        enginesBySession().remove(_audioSessionId);
    _positionTimer.stop();
    _busPoll.stop();
    if (_busWatch)
        g_source_remove(_busWatch);
    gst_element_set_state(_playbin, GST_STATE_NULL);
    g_signal_handlers_disconnect_by_data(_playbin, this);
    gst_object_unref(_playbin);
}

GstElement* AudioEngine::element(const char* name) const {
    GstElement* e = gst_bin_get_by_name(GST_BIN(_sinkBin), name);
    if (e)
        gst_object_unref(e); // the bin keeps it alive for the engine's lifetime
    return e;
}

void AudioEngine::setSpectrumWanted(bool wanted) {
    audio_sink_chain::setSpectrumWanted(element("spectrum"), wanted);
}

void AudioEngine::onSourceSetup(GstElement*, GstElement* source, void* data) {
    auto* self = static_cast<AudioEngine*>(data);
    AudioHeaders headers;
    {
        QMutexLocker lock(&self->_headersMutex);
        headers = self->_headers;
    }
    // How long a web source waits for the next bytes before it gives up (and the player reconnects).
    if (self->_readTimeoutS > 0 && hasProperty(source, "timeout"))
        g_object_set(source, "timeout", guint(self->_readTimeoutS), nullptr);
    if (headers.isEmpty())
        return;
    GstStructure* extra = gst_structure_new_empty("extra-headers");
    for (const auto& [name, value] : headers) {
        if (name.compare("User-Agent", Qt::CaseInsensitive) == 0 && hasProperty(source, "user-agent"))
            g_object_set(source, "user-agent", value.constData(), nullptr);
        else
            gst_structure_set(extra, name.constData(), G_TYPE_STRING, value.constData(), nullptr);
    }
    if (hasProperty(source, "extra-headers") && gst_structure_n_fields(extra) > 0)
        g_object_set(source, "extra-headers", extra, nullptr);
    gst_structure_free(extra);
}

void AudioEngine::settle(const std::shared_ptr<PendingOp>& op, const QString& error) {
    if (!op || op->done)
        return;
    op->done = true;
    op->error = error;
    Q_EMIT _opSettled();
}

void AudioEngine::interruptPending() {
    for (auto* slot : {&_pendingLoad, &_pendingSeek}) {
        if (auto op = *slot) {
            op->interrupted = true;
            settle(op, QStringLiteral("Loading interrupted"));
        }
        slot->reset();
    }
}

QCoro::Task<> AudioEngine::waitFor(std::shared_ptr<PendingOp> op, Ms limit, QString what) {
    QPointer<AudioEngine> self(this);
    QDeadlineTimer deadline(limit);
    while (!op->done) {
        const auto remaining = std::chrono::duration_cast<Ms>(deadline.remainingTimeAsDuration());
        if (remaining.count() <= 0)
            throw AudioLoadTimeout(what + QStringLiteral(" timed out after %1 ms").arg(limit.count()));
        co_await qCoro(this, &AudioEngine::_opSettled, remaining);
        if (!self)
            throw AudioLoadInterrupted();
    }
    if (op->interrupted)
        throw AudioLoadInterrupted();
    if (!op->error.isEmpty())
        throw AudioEngineException(op->error);
}

QCoro::Task<> AudioEngine::load(QUrl uri, AudioHeaders headers, Ms initialPosition, bool onDemand) {
    interruptPending();
    gst_element_set_state(_playbin, GST_STATE_NULL);
    {
        QMutexLocker lock(&_headersMutex);
        _headers = headers;
    }
    _uri = uri;
    setStreamTitle(QString());
    _duration.reset();
    _lastPosition = Ms(0);
    _bufferedPosition = Ms(0);
    _live = false;
    _onDemand = onDemand;
    _seekable = false;
    _buffering = false;
    _reloadOnPlay = false;
    _bufferPercent = 100;
    setProcessingState(ProcessingState::loading);

    // Only regular files are played from local paths: filesrc would open a FIFO on this thread and wait
    // there for a writer, freezing the whole player.
    if (uri.isLocalFile() && isLocalNonRegularFile(uri)) {
        failLoad();
        throw AudioEngineException(QStringLiteral("Not a regular file: ") + uri.toString());
    }

    const QByteArray encoded = uri.toString(QUrl::FullyEncoded).toUtf8();
    g_object_set(_playbin, "uri", encoded.constData(), nullptr);
    QPointer<AudioEngine> self(this);
    // A local file prerolls in milliseconds. When it has not after a few seconds, decodebin has most
    // likely swallowed a start-up race of its parser (seen with aiffparse: an error filtered while
    // autoplugging, and no preroll ever); one restart gets past it. Web sources get one long wait.
    const bool local = uri.isLocalFile();
    for (int attempt = 1;; ++attempt) {
        const bool retryable = local && attempt == 1;
        const Ms limit = retryable ? std::min(_loadTimeout, kLocalPrerollLimit) : _loadTimeout;
        auto op = std::make_shared<PendingOp>();
        _pendingLoad = op;
        startPreroll(op);
        std::exception_ptr failure;
        bool timedOut = false;
        try {
            co_await waitFor(op, limit, QStringLiteral("Loading ") + uri.toString());
        } catch (const AudioLoadTimeout&) {
            timedOut = true;
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            throw AudioLoadInterrupted();
        if (!failure) {
            if (_pendingLoad != op)
                throw AudioLoadInterrupted();
            _pendingLoad.reset();
            break;
        }
        if (_pendingLoad != op)
            std::rethrow_exception(failure); // interrupted: the newer owner keeps the pipeline
        _pendingLoad.reset();
        gst_element_set_state(_playbin, GST_STATE_NULL);
        if (timedOut && retryable) {
            debugLog(QStringLiteral("Audio engine: ") + uri.toString() +
                     QStringLiteral(" did not start; trying once more"));
            continue;
        }
        failLoad();
        std::rethrow_exception(failure);
    }

    querySeekable();
    // A web stream that cannot seek is treated as live (internet radio): pausing it drops the
    // connection, and resuming joins the broadcast where it is now. A local file never is, even
    // when its parser does not know the length yet (raw AAC), and neither is a web file the caller
    // knows to be one (an episode whose host has not offered ranges yet, or never will).
    if (!_seekable && !_uri.isLocalFile() && !_onDemand)
        _live = true;
    queryDuration();

    if (_seekable && (initialPosition.count() > 0 || _rate != 1.0))
        co_await seekInternal(initialPosition);
    if (!self || _processingState != ProcessingState::loading)
        throw AudioLoadInterrupted();

    if (_audioSessionId == 0) {
        _audioSessionId = nextAudioSessionId();
        enginesBySession().insert(_audioSessionId, this);
        Q_EMIT audioSessionIdChanged(_audioSessionId);
    }
    if (_currentIndex != 0) {
        _currentIndex = 0;
        Q_EMIT currentIndexChanged(0);
    }
    updateBuffered();
    setProcessingState(_buffering ? ProcessingState::buffering : ProcessingState::ready);
    applyTargetState();
}

void AudioEngine::failLoad() {
    // Nothing is loaded, so nothing plays: the wish to play ends with the source it was for, and the
    // views, which follow the playing flag, show Play again.
    _playing = false;
    _reloadOnPlay = false;
    if (_processingState != ProcessingState::idle)
        setProcessingState(ProcessingState::idle);
    else
        Q_EMIT playerStateChanged(_playing, _processingState);
}

void AudioEngine::startPreroll(const std::shared_ptr<PendingOp>& op) {
    switch (gst_element_set_state(_playbin, GST_STATE_PAUSED)) {
    case GST_STATE_CHANGE_FAILURE: {
        // The reason is on the bus; read it now rather than waiting for the watch.
        QString error;
        GstBus* bus = gst_element_get_bus(_playbin);
        while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            if (error.isEmpty())
                error = errorTextOf(m);
            gst_message_unref(m);
        }
        gst_object_unref(bus);
        settle(op, error.isEmpty() ? QStringLiteral("Could not open ") + _uri.toString() : error);
        break;
    }
    case GST_STATE_CHANGE_NO_PREROLL:
        _live = true;
        settle(op);
        break;
    case GST_STATE_CHANGE_SUCCESS:
        settle(op);
        break;
    default:
        break;
    }
}

void AudioEngine::querySeekable() {
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    if (gst_element_query(_playbin, query)) {
        gboolean seekable = FALSE;
        gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
        _seekable = seekable;
    }
    gst_query_unref(query);
}

void AudioEngine::queryDuration() {
    gint64 d = -1;
    std::optional<Ms> duration;
    // A live stream has no length, whatever its header claims (a WAV stream announces hours).
    if (!_live && gst_element_query_duration(_playbin, GST_FORMAT_TIME, &d) && d > 0)
        duration = Ms(d / GST_MSECOND);
    if (duration != _duration) {
        _duration = duration;
        Q_EMIT durationChanged(duration ? duration->count() : -1);
        Q_EMIT playbackEvent();
    }
}

void AudioEngine::updateBuffered() {
    Ms buffered = _lastPosition;
    if (_uri.isLocalFile() && _duration)
        buffered = *_duration;
    else if (_duration && !_live)
        buffered = std::max(_lastPosition, Ms(_duration->count() * _bufferPercent / 100));
    if (buffered != _bufferedPosition) {
        _bufferedPosition = buffered;
        Q_EMIT bufferedPositionChanged(buffered.count());
    }
}

void AudioEngine::setProcessingState(ProcessingState state) {
    if (state == _processingState)
        return;
    _processingState = state;
    const bool tick = _playing && state == ProcessingState::ready;
    if (tick && !_positionTimer.isActive())
        _positionTimer.start();
    else if (!tick)
        _positionTimer.stop();
    Q_EMIT processingStateChanged(state);
    Q_EMIT playerStateChanged(_playing, state);
    Q_EMIT playbackEvent();
}

void AudioEngine::applyTargetState() {
    switch (_processingState) {
    case ProcessingState::ready:
    case ProcessingState::buffering:
    case ProcessingState::completed:
        break;
    default:
        return;
    }
    if (_reloadOnPlay)
        return; // a paused live stream stays disconnected until play()
    const GstState target = (_playing && !_buffering) ? GST_STATE_PLAYING : GST_STATE_PAUSED;
    gst_element_set_state(_playbin, target);
}

void AudioEngine::play() {
    const bool changed = !_playing;
    _playing = true;
    if (_reloadOnPlay) {
        _reloadOnPlay = false;
        gst_element_set_state(_playbin, GST_STATE_NULL);
        _buffering = false;
        setProcessingState(ProcessingState::loading);
        gst_element_set_state(_playbin, GST_STATE_PLAYING);
    } else {
        applyTargetState();
    }
    if (_processingState == ProcessingState::ready && !_positionTimer.isActive())
        _positionTimer.start();
    if (changed) {
        Q_EMIT playerStateChanged(_playing, _processingState);
        Q_EMIT playbackEvent();
    }
}

void AudioEngine::pause() {
    const bool changed = _playing;
    position(); // keep the last position: a paused live stream cannot be asked again
    _playing = false;
    _positionTimer.stop();
    if (_live &&
        (_processingState == ProcessingState::ready || _processingState == ProcessingState::buffering)) {
        gst_element_set_state(_playbin, GST_STATE_NULL);
        _reloadOnPlay = true;
    } else {
        applyTargetState();
    }
    if (changed) {
        Q_EMIT playerStateChanged(_playing, _processingState);
        Q_EMIT playbackEvent();
    }
}

void AudioEngine::stop() {
    interruptPending();
    gst_element_set_state(_playbin, GST_STATE_NULL);
    const bool changed = _playing;
    _playing = false;
    _reloadOnPlay = false;
    _lastPosition = Ms(0);
    _positionTimer.stop();
    setStreamTitle(QString());
    if (_processingState != ProcessingState::idle)
        setProcessingState(ProcessingState::idle);
    else if (changed)
        Q_EMIT playerStateChanged(_playing, _processingState);
    Q_EMIT positionChanged(0);
}

QCoro::Task<> AudioEngine::seekInternal(Ms position) {
    if (_pendingSeek)
        settle(_pendingSeek); // superseded: the newer seek decides where we end up
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const gint64 target = toClockTime(position);
    auto op = std::make_shared<PendingOp>();
    _pendingSeek = op;
    _lastPosition = Ms(target / GST_MSECOND);
    if (!gst_element_seek(_playbin, _rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, target,
                          GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)) {
        _pendingSeek.reset();
        throw AudioEngineException(QStringLiteral("Seek to %1 ms was refused").arg(position.count()));
    }
    if (_processingState == ProcessingState::completed) {
        setProcessingState(ProcessingState::ready);
        applyTargetState();
    }
    QPointer<AudioEngine> self(this);
    co_await waitFor(op, kSeekLimit, QStringLiteral("Seek"));
    if (self && _pendingSeek == op)
        _pendingSeek.reset();
}

QCoro::Task<> AudioEngine::seek(Ms position) {
    if (_processingState == ProcessingState::idle || _processingState == ProcessingState::loading)
        co_return;
    if (!_seekable && !_live)
        querySeekable(); // some parsers learn it only after the first frames
    if (!_seekable)
        co_return;
    if (_duration)
        position = std::min(position, *_duration);
    QPointer<AudioEngine> self(this);
    co_await seekInternal(position);
    if (!self)
        co_return;
    Q_EMIT seekCompleted(position.count());
    Q_EMIT positionChanged(position.count());
    Q_EMIT playbackEvent();
}

void AudioEngine::setVolume(double volume) {
    if (!setGain(element("volume"), _volume, volume))
        return;
    Q_EMIT volumeChanged(_volume);
    Q_EMIT playbackEvent();
}

void AudioEngine::setUserVolume(double volume) {
    if (setGain(element("user_volume"), _userVolume, volume))
        Q_EMIT userVolumeChanged(_userVolume);
}

QCoro::Task<> AudioEngine::loopToStart() {
    QPointer<AudioEngine> self(this);
    co_await seekInternal(Ms(0));
    // Listeners see the jump back like any other seek (the desktop's media controls need it).
    if (self)
        Q_EMIT seekCompleted(0);
}

QCoro::Task<> AudioEngine::setSpeed(double speed) {
    if (!(speed > 0.0))
        throw AudioEngineException(QStringLiteral("Speed must be positive"));
    if (speed == _rate)
        co_return;
    _rate = speed;
    Q_EMIT playbackEvent();
    // A rate seek from where we are: scaletempo keeps the pitch and positions stay in media time.
    if (_seekable &&
        (_processingState == ProcessingState::ready || _processingState == ProcessingState::buffering ||
         _processingState == ProcessingState::completed))
        co_await seekInternal(position());
}

void AudioEngine::setPitch(double pitch) {
    _pitch = std::clamp(pitch, 0.1, 10.0);
    if (GstElement* pitch = element("pitch"))
        g_object_set(pitch, "pitch", float(_pitch), nullptr);
}

AudioEngine::Ms AudioEngine::position() const {
    switch (_processingState) {
    case ProcessingState::idle:
    case ProcessingState::loading:
        return _lastPosition;
    case ProcessingState::completed:
        return _duration ? *_duration : _lastPosition;
    default:
        break;
    }
    if (_pendingSeek || _reloadOnPlay)
        return _lastPosition; // the target of a seek in flight, so the UI does not jump back
    gint64 pos = -1;
    if (gst_element_query_position(_playbin, GST_FORMAT_TIME, &pos) && pos >= 0)
        _lastPosition = Ms(pos / GST_MSECOND);
    return _lastPosition;
}

bool AudioEngine::canSeek() const {
    switch (_processingState) {
    case ProcessingState::ready:
    case ProcessingState::buffering:
    case ProcessingState::completed:
        return _seekable && !_live;
    default:
        return false;
    }
}

void AudioEngine::setStreamTitle(const QString& title) {
    if (title == _streamTitle)
        return;
    _streamTitle = title;
    Q_EMIT streamTitleChanged(title);
}

void AudioEngine::onPositionTick() {
    if (!_duration && !_live)
        queryDuration(); // estimated by the parser once it has seen enough frames
    if (!_seekable && !_live) {
        querySeekable(); // some parsers learn it only after the first frames
        if (_seekable)
            Q_EMIT playbackEvent();
    }
    Q_EMIT positionChanged(position().count());
    updateBuffered();
}
