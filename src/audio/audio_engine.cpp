// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audio_engine.h"

#include "audio/audio_backend.h"
#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"

#include <QAbstractEventDispatcher>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <algorithm>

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

/// Every element goes through here so that a missing plugin names its factory.
GstElement* makeElement(const char* factory, const char* name) {
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element)
        throw AudioEngineException(QStringLiteral("GStreamer element \"%1\" is missing; install the plugin "
                                                  "package that provides it")
                                       .arg(QString::fromUtf8(factory)));
    return element;
}

bool hasProperty(GstElement* element, const char* name) {
    return element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

QString takeErrorText(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown engine error");
    g_clear_error(&error);
    g_free(debug);
    return text;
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

    _playbin = makeElement("playbin", "player");
    gst_object_ref_sink(_playbin);
    try {
        _sinkBin = buildSinkBin();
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

GstElement* AudioEngine::makeSink() {
    const QString description = AppSettings::instance().value(QStringLiteral("audio_sink")).trimmed();
    if (!description.isEmpty()) {
        GError* error = nullptr;
        GstElement* sink = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (sink && !error) {
            gst_object_set_name(GST_OBJECT(sink), "sink");
            return sink;
        }
        debugLog(QStringLiteral("Audio sink error: \"") + description + QStringLiteral("\": ") +
                 (error ? QString::fromUtf8(error->message) : QStringLiteral("unknown")) +
                 QStringLiteral("; using the desktop default"));
        g_clear_error(&error);
        if (sink)
            gst_object_unref(sink);
    }
    return makeElement("autoaudiosink", "sink");
}

GstElement* AudioEngine::buildSinkBin() {
    GstElement* bin = gst_bin_new("tembro-audio-sink");
    QList<GstElement*> chain;
    try {
        chain << makeElement("audioconvert", "convert_in") << makeElement("audioresample", "resample_in");
        GstElement* caps = makeElement("capsfilter", "caps_f32");
        // soundtouch and the equalizer work on float samples; more than two channels are mixed down
        // because the pitch element and the 8D panorama take at most stereo.
        GstCaps* f32 = gst_caps_from_string("audio/x-raw,format=" GST_AUDIO_NE(F32) ",channels=[1,2]");
        g_object_set(caps, "caps", f32, nullptr);
        gst_caps_unref(f32);
        chain << caps;

        chain << makeElement("scaletempo", "scaletempo");
        if (GstElement* pitch = gst_element_factory_make("pitch", "pitch")) {
            chain << pitch;
        } else {
            // Playback must not depend on an effect: without soundtouch only the pitch presets are lost.
            debugLog(QStringLiteral("Audio engine: no pitch element (soundtouch, gstreamer1.0-plugins-bad); "
                                    "pitch changes are ignored"));
        }

        GstElement* spectrum = makeElement("spectrum", "spectrum");
        // The beat-sync visuals switch messages on when they need them.
        g_object_set(spectrum, "post-messages", FALSE, "bands", 32, "interval", guint64(50 * GST_MSECOND),
                     nullptr);
        chain << spectrum;

        GstElement* eq = makeElement("equalizer-nbands", "equalizer");
        g_object_set(eq, "num-bands", 5, nullptr);
        const double freqs[5] = {60.0, 230.0, 910.0, 3600.0, 14000.0};
        for (int i = 0; i < 5; ++i) {
            GObject* band = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(eq), i);
            // About an octave wide: neighbours overlap a little, so a flat curve stays flat.
            g_object_set(band, "freq", freqs[i], "bandwidth", freqs[i], "gain", 0.0, nullptr);
            g_object_unref(band);
        }
        chain << eq;

        GstElement* panorama = makeElement("audiopanorama", "panorama");
        g_object_set(panorama, "panorama", 0.0f, nullptr);
        chain << panorama;

        GstElement* boost = makeElement("volume", "boost");
        g_object_set(boost, "volume", 1.0, nullptr);
        chain << boost;

        if (GstElement* limiter = gst_element_factory_make("rglimiter", "limiter")) {
            // Soft-limits only when the boost pushes samples past full scale; off while neutral
            // because it also bends peaks above -6 dBFS.
            g_object_set(limiter, "enabled", FALSE, nullptr);
            chain << limiter;
        } else {
            debugLog(
                QStringLiteral("Audio engine: no limiter element (rglimiter); the boost plays unlimited"));
        }

        chain << makeElement("volume", "volume");
        chain << makeElement("audioconvert", "convert_out") << makeElement("audioresample", "resample_out");
        chain << makeSink();
    } catch (...) {
        for (GstElement* e : chain)
            gst_object_unref(e);
        gst_object_unref(bin);
        throw;
    }

    for (GstElement* e : chain)
        gst_bin_add(GST_BIN(bin), e);
    for (int i = 0; i + 1 < chain.size(); ++i) {
        if (!gst_element_link(chain[i], chain[i + 1])) {
            const QString a = QString::fromUtf8(GST_OBJECT_NAME(chain[i]));
            const QString b = QString::fromUtf8(GST_OBJECT_NAME(chain[i + 1]));
            gst_object_unref(bin);
            throw AudioEngineException(QStringLiteral("Audio chain could not link %1 to %2").arg(a, b));
        }
    }
    GstPad* pad = gst_element_get_static_pad(chain.first(), "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

GstElement* AudioEngine::element(const char* name) const {
    GstElement* e = gst_bin_get_by_name(GST_BIN(_sinkBin), name);
    if (e)
        gst_object_unref(e); // the bin keeps it alive for the engine's lifetime
    return e;
}

void AudioEngine::onSourceSetup(GstElement*, GstElement* source, void* data) {
    auto* self = static_cast<AudioEngine*>(data);
    AudioHeaders headers;
    {
        QMutexLocker lock(&self->_headersMutex);
        headers = self->_headers;
    }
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

int AudioEngine::onBusMessage(GstBus*, GstMessage* message, void* data) {
    static_cast<AudioEngine*>(data)->handleMessage(message);
    return TRUE;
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

void AudioEngine::handleMessage(GstMessage* message) {
    const bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(_playbin);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        const QString text = takeErrorText(message);
        if (_pendingLoad) {
            settle(_pendingLoad, text);
            return;
        }
        if (_processingState == ProcessingState::idle)
            return; // a late message of a source already unloaded
        if (_pendingSeek)
            settle(_pendingSeek, text);
        debugLog(QStringLiteral("Audio engine error: ") + text);
        gst_element_set_state(_playbin, GST_STATE_NULL);
        _playing = false;
        setProcessingState(ProcessingState::idle);
        Q_EMIT errorOccurred(text);
        break;
    }
    case GST_MESSAGE_EOS:
        if (_processingState == ProcessingState::idle || _pendingLoad)
            return;
        if (_loopMode == LoopMode::one && _seekable) {
            fireAndForget(loopToStart(), QStringLiteral("Loop seek error: "));
            Q_EMIT playbackEvent();
            return;
        }
        if (_duration)
            _lastPosition = *_duration;
        setProcessingState(ProcessingState::completed);
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (!fromPipeline)
            return;
        if (_pendingLoad) {
            settle(_pendingLoad);
        } else if (_pendingSeek) {
            settle(_pendingSeek);
        } else if (_processingState == ProcessingState::loading) {
            // A live stream reloaded on resume has prerolled again.
            queryDuration();
            setProcessingState(_buffering ? ProcessingState::buffering : ProcessingState::ready);
            applyTargetState();
        }
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        _bufferPercent = percent;
        const bool buffering = percent < 100;
        if (buffering == _buffering)
            return;
        _buffering = buffering;
        if (_processingState == ProcessingState::ready && buffering)
            setProcessingState(ProcessingState::buffering);
        else if (_processingState == ProcessingState::buffering && !buffering)
            setProcessingState(ProcessingState::ready);
        applyTargetState();
        updateBuffered();
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        queryDuration();
        break;
    case GST_MESSAGE_ELEMENT: {
        GstElement* spectrum = element("spectrum");
        const GstStructure* s = gst_message_get_structure(message);
        if (!spectrum || GST_MESSAGE_SRC(message) != GST_OBJECT(spectrum) || !s ||
            !gst_structure_has_name(s, "spectrum"))
            return;
        const GValue* magnitudes = gst_structure_get_value(s, "magnitude");
        if (!magnitudes || !GST_VALUE_HOLDS_LIST(magnitudes))
            return;
        QList<float> db;
        const guint n = gst_value_list_get_size(magnitudes);
        db.reserve(int(n));
        for (guint i = 0; i < n; ++i)
            db << g_value_get_float(gst_value_list_get_value(magnitudes, i));
        int rate = 0;
        if (GstPad* pad = gst_element_get_static_pad(spectrum, "sink")) {
            if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
                gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
                gst_caps_unref(caps);
            }
            gst_object_unref(pad);
        }
        Q_EMIT spectrumAnalysed(db, rate);
        break;
    }
    case GST_MESSAGE_TAG: {
        // Tags of local files are the scanner's business; on a web stream the title is what is on air
        // now (icydemux turns the ICY "StreamTitle" into a title tag) and changes with every track.
        if (_uri.isLocalFile())
            return;
        GstTagList* tags = nullptr;
        gst_message_parse_tag(message, &tags);
        gchar* title = nullptr;
        if (tags && gst_tag_list_get_string(tags, GST_TAG_TITLE, &title)) {
            setStreamTitle(QString::fromUtf8(title).trimmed());
            g_free(title);
        }
        if (tags)
            gst_tag_list_unref(tags);
        break;
    }
    case GST_MESSAGE_CLOCK_LOST:
        // The standard recovery: a new clock is chosen on the way back to playing.
        if (_playing && _processingState == ProcessingState::ready) {
            gst_element_set_state(_playbin, GST_STATE_PAUSED);
            gst_element_set_state(_playbin, GST_STATE_PLAYING);
        }
        break;
    default:
        break;
    }
}

QCoro::Task<> AudioEngine::load(QUrl uri, AudioHeaders headers, Ms initialPosition) {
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
    _seekable = false;
    _buffering = false;
    _reloadOnPlay = false;
    _bufferPercent = 100;
    setProcessingState(ProcessingState::loading);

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
        setProcessingState(ProcessingState::idle);
        std::rethrow_exception(failure);
    }

    queryDuration();
    querySeekable();
    // A web stream that cannot seek is treated as live (internet radio): pausing it drops the
    // connection, and resuming joins the broadcast where it is now. A local file never is, even
    // when its parser does not know the length yet (raw AAC).
    if (!_seekable && !_uri.isLocalFile())
        _live = true;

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

void AudioEngine::startPreroll(const std::shared_ptr<PendingOp>& op) {
    switch (gst_element_set_state(_playbin, GST_STATE_PAUSED)) {
    case GST_STATE_CHANGE_FAILURE: {
        // The reason is on the bus; read it now rather than waiting for the watch.
        QString error;
        GstBus* bus = gst_element_get_bus(_playbin);
        while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            if (error.isEmpty())
                error = takeErrorText(m);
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
    if (gst_element_query_duration(_playbin, GST_FORMAT_TIME, &d) && d > 0)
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
    const gint64 target = gint64(std::max<qint64>(0, position.count())) * GST_MSECOND;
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
    const double clamped = std::clamp(volume, 0.0, 1.0);
    g_object_set(element("volume"), "volume", clamped, nullptr);
    if (clamped == _volume)
        return;
    _volume = clamped;
    Q_EMIT volumeChanged(_volume);
    Q_EMIT playbackEvent();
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

void AudioEngine::setStreamTitle(const QString& title) {
    if (title == _streamTitle)
        return;
    _streamTitle = title;
    Q_EMIT streamTitleChanged(title);
}

void AudioEngine::onPositionTick() {
    if (!_duration && !_live)
        queryDuration(); // estimated by the parser once it has seen enough frames
    Q_EMIT positionChanged(position().count());
    updateBuffered();
}
