// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audio_engine.h"

#include "audio/audio_backend.h"
#include "audio/audio_sink_chain.h"
#include "audio/crossfade_mixer.h"
#include "audio/pipeline_worker.h"
#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"

#include <QAbstractEventDispatcher>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>

#include <gst/gst.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

constexpr std::chrono::milliseconds kSeekLimit{10000};
constexpr std::chrono::milliseconds kLocalPrerollLimit{4000};
// How long closing the engine waits for its pipeline to come down before leaving that to the worker.
constexpr std::chrono::milliseconds kShutdownLimit{2000};
// GST_PLAY_FLAG_AUDIO: decode audio only; no video or subtitle branches are ever built.
constexpr int kPlayFlagAudio = 0x2;

// Holds borrowed pointers: load() inserts an engine and its destructor takes it out again. There
// is no lock, so all access has to stay on one thread.
QHash<int, AudioEngine*>& enginesBySession() {
    static QHash<int, AudioEngine*> engines;
    return engines;
}

// The first id is 1, which leaves 0 free to mean that no session has been assigned yet.
int nextAudioSessionId() {
    static int counter = 0;
    return ++counter;
}

// Source elements differ in the properties they offer, so the class is asked before one is set. A
// null element answers false.
bool hasProperty(GstElement* element, const char* name) {
    return element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

/// Sets a volume element to @p volume (0 … 1) and keeps it in @p field; true when the value changed.
bool setGain(GstElement* element, double& field, double volume) {
    const double clamped = std::clamp(volume, 0.0, 1.0);
    g_object_set(element, "volume", clamped, nullptr);
    // Compared after clamping: with 1.0 stored, a request for 1.5 becomes 1.0 and counts as no
    // change, so the callers emit no signal.
    if (clamped == field)
        return false;
    field = clamped;
    return true;
}

/// Whether the local file @p uri names is something other than a regular file (a FIFO, a device, a
/// folder). Asked with stat, because opening a FIFO blocks until someone writes to it; stat does not
/// wait for a writer, but it can wait on a hung mount, so it is asked on the worker.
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

GQuark generationQuark() {
    static const GQuark quark = g_quark_from_static_string("tembro-pipeline-generation");
    return quark;
}

} // namespace

/// What the source-setup handler reads on the worker; it outlives the engine for as long as the
/// pipeline does.
struct AudioEngine::SourceSettings {
    QMutex mutex;
    AudioHeaders headers;
    /// Seconds a web source waits for data (settings "stream_read_timeout_s"); 0: the source's own.
    int readTimeoutS = 0;
};

/// The next address for the about-to-finish handler, which runs on a streaming thread and may run
/// after the engine is gone.
struct AudioEngine::Gapless {
    QMutex mutex;
    QByteArray nextUri;
    bool loopOne = false;
};

/// The generation of the pipeline's last reset, as far as the worker has carried it out.
struct AudioEngine::BusStamp {
    std::atomic<quint64> applied{0};
};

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
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new state is not handled.
    return QStringLiteral("idle");
}

AudioEngine::AudioEngine(QObject* parent) : QObject(parent) {
    initAudioBackend(QStringLiteral("Tembro Player"));
    _sourceSettings = std::make_shared<SourceSettings>();
    _busStamp = std::make_shared<BusStamp>();
    _gapless = std::make_shared<Gapless>();

    bool ok = false;
    const int timeout = AppSettings::instance().value(QStringLiteral("audio_load_timeout_ms")).toInt(&ok);
    if (ok && timeout > 0)
        _loadTimeout = Ms(timeout);
    const int readTimeout = AppSettings::instance().value(QStringLiteral("stream_read_timeout_s")).toInt(&ok);
    if (ok && readTimeout > 0)
        _sourceSettings->readTimeoutS = readTimeout;

    _playbin = audio_sink_chain::makeElement("playbin", "player");
    gst_object_ref_sink(_playbin);
    try {
        _sinkBin = audio_sink_chain::buildSinkBin();
    } catch (...) {
        gst_object_unref(_playbin);
        throw;
    }
    g_object_set(_playbin, "audio-sink", _sinkBin, "flags", kPlayFlagAudio, nullptr);
    // Mixed in before the effects, so that both songs of a crossfade go through the same ones.
    if (GstElement* first = element("scaletempo"))
        _mixer = CrossfadeMixer::attach(first);
    // The handler runs on the worker, and may run after the engine is gone: it gets its own share.
    g_signal_connect_data(
        _playbin, "source-setup", G_CALLBACK(&AudioEngine::onSourceSetup),
        new std::shared_ptr<SourceSettings>(_sourceSettings),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<SourceSettings>*>(data); },
        GConnectFlags(0));

    g_signal_connect_data(
        _playbin, "about-to-finish", G_CALLBACK(&AudioEngine::onAboutToFinish),
        new std::shared_ptr<Gapless>(_gapless),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Gapless>*>(data); },
        GConnectFlags(0));

    GstBus* bus = gst_element_get_bus(_playbin);
    gst_bus_set_sync_handler(bus, reinterpret_cast<GstBusSyncHandler>(&AudioEngine::stampMessage),
                             new std::shared_ptr<BusStamp>(_busStamp),
                             [](gpointer data) { delete static_cast<std::shared_ptr<BusStamp>*>(data); });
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
    _worker = std::make_unique<PipelineWorker>(this);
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
    // The pipeline comes down on the worker, behind whatever it is doing. Normally that takes
    // milliseconds and the output is closed when this returns (a WAV sink has written its header).
    // When a job is stuck in an open that does not return, the engine goes anyway: the worker owns its
    // reference to the pipeline and releases it whenever the open gives up.
    _worker->finish(
        [playbin = _playbin] {
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
        },
        kShutdownLimit);
}

// Callers get a borrowed pointer and must not unref it.
GstElement* AudioEngine::element(const char* name) const {
    GstElement* e = gst_bin_get_by_name(GST_BIN(_sinkBin), name);
    if (e)
        gst_object_unref(e); // the bin keeps it alive for the engine's lifetime
    return e;
}

void AudioEngine::setSpectrumWanted(bool wanted) {
    audio_sink_chain::setSpectrumWanted(element("spectrum"), wanted);
}

int AudioEngine::stampMessage(GstBus*, GstMessage* message, void* data) {
    // Runs on the thread that posts: the generation the worker last reached is the message's own.
    const quint64 generation = (*static_cast<std::shared_ptr<BusStamp>*>(data))->applied.load();
    gst_mini_object_set_qdata(GST_MINI_OBJECT_CAST(message), generationQuark(),
                              reinterpret_cast<gpointer>(quintptr(generation)), nullptr);
    return GST_BUS_PASS;
}

bool AudioEngine::isCurrent(GstMessage* message) const {
    const auto stamp = quintptr(gst_mini_object_get_qdata(GST_MINI_OBJECT_CAST(message), generationQuark()));
    return quint64(stamp) == _generation;
}

void AudioEngine::resetPipeline(std::function<void(GstElement*)> then) {
    const quint64 generation = ++_generation;
    _worker->replaceQueued([playbin = _playbin, stamp = _busStamp, generation, then = std::move(then)] {
        gst_element_set_state(playbin, GST_STATE_NULL);
        // Down to NULL the pipeline has stopped its threads and flushed its bus: whatever it posts
        // from here on belongs to this generation.
        stamp->applied.store(generation);
        if (then)
            then(playbin);
    });
}

void AudioEngine::setPipelineState(int state) {
    _worker->post([playbin = _playbin, state] { gst_element_set_state(playbin, GstState(state)); });
}

void AudioEngine::onSourceSetup(GstElement*, GstElement* source, void* data) {
    SourceSettings& settings = **static_cast<std::shared_ptr<SourceSettings>*>(data);
    AudioHeaders headers;
    int readTimeoutS = 0;
    {
        QMutexLocker lock(&settings.mutex);
        headers = settings.headers;
        readTimeoutS = settings.readTimeoutS;
    }
    // How long a web source waits for the next bytes before it gives up (and the player reconnects).
    if (readTimeoutS > 0 && hasProperty(source, "timeout"))
        g_object_set(source, "timeout", guint(readTimeoutS), nullptr);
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

void AudioEngine::onAboutToFinish(GstElement* playbin, void* data) {
    Gapless& gapless = **static_cast<std::shared_ptr<Gapless>*>(data);
    QByteArray next;
    {
        QMutexLocker lock(&gapless.mutex);
        if (gapless.loopOne)
            return; // the loop seeks back when the song ends
        next.swap(gapless.nextUri);
    }
    if (next.isEmpty())
        return;
    // Set now, from this thread, the next source's first samples follow the last ones of this one.
    g_object_set(playbin, "uri", next.constData(), nullptr);
    GstStructure* s =
        gst_structure_new("tembro-next-source", "uri", G_TYPE_STRING, next.constData(), nullptr);
    gst_element_post_message(playbin, gst_message_new_application(GST_OBJECT(playbin), s));
}

void AudioEngine::setNextUri(const QUrl& uri) {
    const QByteArray encoded = uri.isEmpty() ? QByteArray() : uri.toString(QUrl::FullyEncoded).toUtf8();
    {
        QMutexLocker lock(&_gapless->mutex);
        _gapless->nextUri = encoded;
    }
    armCrossfade();
}

void AudioEngine::setCrossfade(Ms length) {
    const Ms clamped = std::clamp(length, Ms(0), Ms(10000));
    if (clamped == _crossfade)
        return;
    _crossfade = clamped;
    armCrossfade();
}

void AudioEngine::armCrossfade() {
    if (!_mixer)
        return;
    QByteArray next;
    bool loopOne = false;
    {
        QMutexLocker lock(&_gapless->mutex);
        next = _gapless->nextUri;
        loopOne = _gapless->loopOne;
    }
    if (next.isEmpty() || loopOne || _crossfade <= Ms(0) || !_duration || _live) {
        _mixer->disarm();
        return;
    }
    const Ms length = std::min(_crossfade, Ms(_duration->count() / 2));
    _mixer->arm(next, quint64(_duration->count()) * GST_MSECOND, quint64(length.count()) * GST_MSECOND);
}

bool AudioEngine::crossfadePrepared() const {
    return _mixer && _mixer->prepared();
}

qint64 AudioEngine::lastCrossfadeFrames() const {
    return _mixer ? _mixer->lastOverlapFrames() : 0;
}

QUrl AudioEngine::nextUri() const {
    QMutexLocker lock(&_gapless->mutex);
    return _gapless->nextUri.isEmpty() ? QUrl() : QUrl::fromEncoded(_gapless->nextUri);
}

void AudioEngine::setReplayGain(ReplayGainMode mode, double preampDb, bool limit) {
    _replayGainMode = mode;
    GstElement* rg = element("replaygain");
    if (!rg)
        return;
    g_object_set(rg, "album-mode", gboolean(mode == ReplayGainMode::album), "pre-amp",
                 std::clamp(preampDb, -15.0, 15.0), nullptr);
    audio_sink_chain::setEffectEngaged(rg, mode != ReplayGainMode::off);
    if (GstElement* limiter = element("rg_limiter"))
        g_object_set(limiter, "enabled", gboolean(limit && mode != ReplayGainMode::off), nullptr);
}

void AudioEngine::setUntaggedGain(double db) {
    _untaggedGain = std::isfinite(db) ? std::clamp(db, -60.0, 60.0) : 0.0;
    // rgvolume takes a stream without tags to peak at full scale and would hold a positive gain back to
    // 0 dB; the measured gain is already lowered to keep the song's true peak below full scale, so the
    // headroom lets that much through (it only matters for streams that would pass full scale).
    if (GstElement* rg = element("replaygain"))
        g_object_set(rg, "fallback-gain", _untaggedGain, "headroom", std::max(0.0, _untaggedGain), nullptr);
}

void AudioEngine::setLoopMode(LoopMode mode) {
    _loopMode = mode;
    {
        QMutexLocker lock(&_gapless->mutex);
        _gapless->loopOne = mode == LoopMode::one;
    }
    armCrossfade();
}

void AudioEngine::completeHandover() {
    if (_handover.isEmpty())
        return;
    _uri = _handover;
    _handover.clear();
    _duration.reset();
    _lastPosition = Ms(0);
    _sinceHandover.start();
    queryDuration();
    updateBuffered();
    Q_EMIT advancedToNext(_uri);
    Q_EMIT currentIndexChanged(0);
    Q_EMIT positionChanged(0);
    Q_EMIT playbackEvent();
}

void AudioEngine::settle(const std::shared_ptr<PendingOp>& op, const QString& error) {
    if (!op || op->done)
        return;
    op->done = true;
    op->error = error;
    // Told from the event queue, once for every settle since the last telling: a waiter's await of
    // _opSettled resumes through a queued call, and a second emission before that call has run would
    // reach the waiter again after it has moved on (two loads and a stop in a row did that).
    if (_settledNoticeQueued)
        return;
    _settledNoticeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _settledNoticeQueued = false;
            Q_EMIT _opSettled();
        },
        Qt::QueuedConnection);
}

void AudioEngine::interruptPending() {
    for (auto* slot : {&_pendingLoad, &_pendingSeek}) {
        if (auto op = *slot) {
            // Marked before settling, since waitFor() looks at this flag ahead of the error text
            // and so throws AudioLoadInterrupted rather than a general engine error. The local
            // copy keeps the op alive while its slot is cleared.
            op->interrupted = true;
            settle(op, QStringLiteral("Loading interrupted"));
        }
        slot->reset();
    }
}

// An op settled before the call returns without suspending, which is how startPreroll() can finish
// a load at once. All ops share one signal, so a wake-up may concern another op; the loop checks
// again and waits only for the time left. With a limit of 4000 ms and a foreign wake-up after 1500
// ms, the next wait gets 2500 ms.
QCoro::Task<> AudioEngine::waitFor(std::shared_ptr<PendingOp> op, Ms limit, QString what) {
    QPointer<AudioEngine> self(this);
    QDeadlineTimer deadline(limit);
    while (!op->done) {
        const auto remaining = std::chrono::duration_cast<Ms>(deadline.remainingTimeAsDuration());
        if (remaining.count() <= 0)
            throw AudioLoadTimeout(what + QStringLiteral(" timed out after %1 ms").arg(limit.count()));
        co_await qCoro(this, &AudioEngine::_opSettled, remaining);
        // The engine may have been destroyed during the wait, so this check must come before any
        // further use of a member.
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
    setNextUri(QUrl());
    if (_mixer)
        _mixer->reset();
    _handover.clear();
    _sinceHandover.invalidate();
    resetPipeline();
    {
        QMutexLocker lock(&_sourceSettings->mutex);
        _sourceSettings->headers = headers;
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
        resetPipeline();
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
    // Only regular files are played from local paths: filesrc would open a FIFO and wait there for a
    // writer, with the worker and every later load stuck behind it.
    const bool local = _uri.isLocalFile();
    const QByteArray encoded = _uri.toString(QUrl::FullyEncoded).toUtf8();
    const QUrl uri = _uri;
    _worker->post([this, replies = _worker->replies(), playbin = _playbin, op, local, uri, encoded] {
        int result = -1;
        if (!local || !isLocalNonRegularFile(uri)) {
            g_object_set(playbin, "uri", encoded.constData(), nullptr);
            result = gst_element_set_state(playbin, GST_STATE_PAUSED);
        }
        replies.reply([this, op, result] { onPrerollResult(op, result); });
    });
}

void AudioEngine::onPrerollResult(const std::shared_ptr<PendingOp>& op, int result) {
    if (op->done || op != _pendingLoad)
        return; // given up already, or settled by the bus
    switch (result) {
    case -1:
        settle(op, QStringLiteral("Not a regular file: ") + _uri.toString());
        break;
    case GST_STATE_CHANGE_FAILURE: {
        // The reason is on the bus ahead of this answer; read it now rather than waiting for the watch.
        QString error;
        GstBus* bus = gst_element_get_bus(_playbin);
        while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            if (error.isEmpty() && isCurrent(m))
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
    // A failed query leaves the previous answer standing; load() has reset it to false for a new
    // source.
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

// A local file of known length counts as fully buffered. For other sources with a length, the
// percentage is taken of the whole duration but never falls behind the position: 200000 ms at 40 %
// gives 80000 ms, or 90000 ms if playback is already there. Live or unknown-length streams report
// the position itself.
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
    // The field and the timer are updated before the signals, since a slot may call straight back
    // into the engine. Position ticks run only while playing in the ready state.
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
    setPipelineState((_playing && !_buffering) ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

void AudioEngine::play() {
    const bool changed = !_playing;
    _playing = true;
    if (_reloadOnPlay) {
        _reloadOnPlay = false;
        resetPipeline([](GstElement* playbin) { gst_element_set_state(playbin, GST_STATE_PLAYING); });
        _buffering = false;
        setProcessingState(ProcessingState::loading);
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
        resetPipeline();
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
    setNextUri(QUrl());
    if (_mixer)
        _mixer->reset();
    if (_mixer)
        _mixer->reset();
    _handover.clear();
    _sinceHandover.invalidate();
    resetPipeline();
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
    const gint64 target = toClockTime(position);
    auto op = std::make_shared<PendingOp>();
    _pendingSeek = op;
    _lastPosition = Ms(target / GST_MSECOND);
    _sinceHandover.invalidate();
    _worker->post(
        [this, replies = _worker->replies(), playbin = _playbin, rate = _rate, target, op, position] {
            const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
            if (gst_element_seek(playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, target,
                                 GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
                return;
            replies.reply([this, op, position] {
                if (_pendingSeek == op)
                    _pendingSeek.reset();
                settle(op, QStringLiteral("Seek to %1 ms was refused").arg(position.count()));
            });
        });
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
    // A target past the end is pulled back to the duration; seekInternal() raises a negative one
    // to 0.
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
    // Written as a negation so that NaN, for which every ordered comparison is false, is refused
    // along with zero and negative values.
    if (!(speed > 0.0))
        throw AudioEngineException(QStringLiteral("Speed must be positive"));
    if (speed == _rate)
        co_return;
    // Kept even when no seek can follow now; the next load() of a seekable source applies it.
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
    if (GstElement* shifter = element("pitch")) {
        g_object_set(shifter, "pitch", float(_pitch), nullptr);
        // At 1.0 the shifter only delays and colours the sound: it leaves the flow.
        audio_sink_chain::setEffectEngaged(shifter, _pitch != 1.0);
    }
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
    if (!gst_element_query_position(_playbin, GST_FORMAT_TIME, &pos) || pos < 0)
        return _lastPosition;
    const Ms queried(pos / GST_MSECOND);
    if (_sinceHandover.isValid()) {
        // Right after a handover the output may still be playing the old song's last samples and
        // answer its position; the new song cannot be further in than the time since it began.
        const auto elapsed = Ms(_sinceHandover.elapsed());
        if (elapsed < Ms(3000) && queried.count() > qint64(double(elapsed.count()) * _rate) + 100)
            return _lastPosition;
        _sinceHandover.invalidate();
    }
    _lastPosition = queried;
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
    // position() refreshes _lastPosition, which updateBuffered() then reads, so the order matters.
    Q_EMIT positionChanged(position().count());
    updateBuffered();
}
