// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/loudness_service.h"

#include "audio/audio_backend.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/tag_service.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <ebur128.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace loudness {

namespace {

/// A file that delivers no sample for this long is given up.
constexpr int kStallSeconds = 30;

// Runs on a GStreamer streaming thread, hence the atomic flag. Only the presence of a gain counts,
// not its value, and the tag list still belongs to the event, so it is not freed here.
GstPadProbeReturn onTagEvent(GstPad*, GstPadProbeInfo* info, gpointer flag) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        double gain = 0.0;
        if (tags && (gst_tag_list_get_double(tags, GST_TAG_TRACK_GAIN, &gain) ||
                     gst_tag_list_get_double(tags, GST_TAG_ALBUM_GAIN, &gain)))
            static_cast<std::atomic<bool>*>(flag)->store(true);
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

// Pulls decoded samples in a loop. The answer begins as `failed` and changes only when a gain tag
// was seen or the stream was decoded to its end, so a stop, an error or a stall never yields a
// figure from part of a song.
MeasuredLoudness measureFile(const QString& path, const std::atomic<bool>* stop) {
    MeasuredLoudness out;
    out.state = MeasuredLoudness::State::failed;
    // Taken before decoding: if the file is changed meanwhile, the row carries the old stamp and
    // measurement() drops it.
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    if (!stamp)
        return out;
    out.stamp = *stamp;
    initAudioBackend(QStringLiteral("Tembro Player"));

    GError* error = nullptr;
    // sync=false hands samples over as fast as they are decoded instead of at playing speed, and
    // max-buffers keeps the decoder from running far ahead. Interleaved native floats are what
    // ebur128_add_frames_float takes.
    GstElement* pipeline =
        gst_parse_launch("uridecodebin name=decode ! audioconvert ! audioresample ! "
                         "audio/x-raw,format=" GST_AUDIO_NE(F32) ",layout=interleaved ! "
                                                                 "appsink name=out sync=false max-buffers=16",
                         &error);
    if (!pipeline || error) {
        debugLog(QStringLiteral("Loudness: no decoder pipeline: ") +
                 QString::fromUtf8(error ? error->message : "unknown"));
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return out;
    }
    GstElement* decode = gst_bin_get_by_name(GST_BIN(pipeline), "decode");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(decode, "uri", QUrl::fromLocalFile(path).toEncoded().constData(), nullptr);
    std::atomic<bool> tagged{false};
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onTagEvent, &tagged, nullptr);
    gst_object_unref(sinkPad);
    GstBus* bus = gst_element_get_bus(pipeline);

    ebur128_state* state = nullptr;
    GstAudioInfo format;
    gst_audio_info_init(&format);
    bool ended = false;
    int idleTicks = 0;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        while (!(stop && stop->load()) && !tagged.load()) {
            GstSample* sample = nullptr;
            g_signal_emit_by_name(sink, "try-pull-sample", GstClockTime(GST_SECOND / 10), &sample);
            // No sample can mean the end, an error or just a tenth of a second without data, so
            // the three are told apart here. Only the end sets `ended`.
            if (!sample) {
                gboolean eos = FALSE;
                g_object_get(sink, "eos", &eos, nullptr);
                if (eos) {
                    ended = true;
                    break;
                }
                if (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
                    GError* e = nullptr;
                    gst_message_parse_error(m, &e, nullptr);
                    debugLog(QStringLiteral("Loudness: cannot decode ") + path + QStringLiteral(": ") +
                             QString::fromUtf8(e ? e->message : "unknown"));
                    g_clear_error(&e);
                    gst_message_unref(m);
                    break;
                }
                // Each empty pull lasts up to 0.1 s, so 30 * 10 = 300 of them in a row are allowed
                // and the 301st gives up. A delivered sample starts the count again.
                if (++idleTicks > kStallSeconds * 10)
                    break;
                continue;
            }
            idleTicks = 0;
            GstAudioInfo info;
            if (GstCaps* caps = gst_sample_get_caps(sample);
                caps && gst_audio_info_from_caps(&info, caps) && info.channels > 0 && info.rate > 0) {
                // A new format midway (rare) starts a new measurement at that format.
                if (!state || info.channels != format.channels || info.rate != format.rate) {
                    if (state)
                        ebur128_destroy(&state);
                    state = ebur128_init(unsigned(info.channels), unsigned(info.rate),
                                         EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
                    format = info;
                }
                GstMapInfo map;
                GstBuffer* buffer = gst_sample_get_buffer(sample);
                if (state && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    // A frame is one sample for each channel: 4096 bytes of stereo are 4096 / (4 *
                    // 2) = 512 frames.
                    const size_t frames = map.size / (sizeof(float) * size_t(info.channels));
                    ebur128_add_frames_float(state, reinterpret_cast<const float*>(map.data), frames);
                    gst_buffer_unmap(buffer, &map);
                }
            }
            gst_sample_unref(sample);
        }
    }
    // Stops the streaming threads before the elements are released; after this the probe can no
    // longer write to the local `tagged`.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(decode);
    gst_object_unref(pipeline);

    if (tagged.load()) {
        out.state = MeasuredLoudness::State::tagged;
    } else if (ended && state) {
        double lufs = -HUGE_VAL;
        double peak = 0.0;
        if (ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS) {
            for (unsigned c = 0; c < unsigned(format.channels); ++c) {
                double p = 0.0;
                if (ebur128_sample_peak(state, c, &p) == EBUR128_SUCCESS)
                    peak = std::max(peak, p);
            }
            // The gain is the distance to the reference: -10 LUFS gives -18 - (-10) = -8 dB, and
            // -23 LUFS gives +5 dB.
            out.state = MeasuredLoudness::State::measured;
            // Silence (no block above the gate) keeps its level.
            out.gainDb = std::isfinite(lufs) ? std::clamp(kReferenceLufs - lufs, -60.0, 60.0) : 0.0;
            out.peak = peak;
        }
    }
    if (state)
        ebur128_destroy(&state);
    return out;
}

// The cap is the gain that brings the peak to exactly 1.0: a peak of 0.5 allows about +6.02 dB, so
// a gain of 9 becomes 6.02 while -8 stays. A peak of 0 has no usable logarithm and sets no cap.
double playableGain(const MeasuredLoudness& m) {
    if (m.state != MeasuredLoudness::State::measured)
        return 0.0;
    double gain = m.gainDb;
    if (m.peak > 0.0)
        gain = std::min(gain, -20.0 * std::log10(m.peak));
    return gain;
}

} // namespace loudness

LoudnessService& LoudnessService::instance() {
    static LoudnessService* s = new LoudnessService();
    return *s;
}

LoudnessService::LoudnessService() {
    // One file at a time: measuring is background work and must not compete with playback.
    _pool.setMaxThreadCount(1);
    connect(&TagService::instance(), &TagService::idle, this, [this] {
        if (enabled())
            _requestLibrary();
    });
    // Runs while the application object is being destroyed: the worker must have ended before what
    // it uses goes away. The stop flag makes measureFile leave its loop at the next turn, so the
    // wait does not last a whole file.
    qAddPostRoutine([] {
        LoudnessService& self = instance();
        self._stop = true;
        self._pool.waitForDone();
    });
}

bool LoudnessService::enabled() const {
    try {
        return Platform::instance().preferences().getBool(pref_keys::replayGainMeasure).value_or(false);
    } catch (...) {
        return false;
    }
}

void LoudnessService::setEnabled(bool on) {
    // An unsaved choice still holds until the player quits.
    (void)Platform::instance().preferences().setBool(pref_keys::replayGainMeasure, on);
    if (on) {
        _requestLibrary();
    } else {
        // The file being measured ends; the rest waits for the next time.
        QMutexLocker lock(&_mutex);
        _queue.clear();
        _queued.clear();
    }
}

// The worker never touches _known but hands its rows over by queued calls, which is why the map is
// used without the mutex.
void LoudnessService::_ensureLoaded() {
    if (_loaded)
        return;
    _loaded = true;
    TagCache cache(TagCache::defaultFilePath());
    _known = cache.loadLoudness();
}

std::optional<MeasuredLoudness> LoudnessService::measurement(const QString& path) {
    _ensureLoaded();
    const auto it = _known.constFind(path);
    if (it == _known.constEnd())
        return std::nullopt;
    // A file that is gone has no stamp and so differs too. request() skips every path in _known
    // without looking at its stamp, so this removal is what lets a changed file be measured again.
    if (FileStamp::of(path) != std::optional<FileStamp>(it->stamp)) {
        // Changed since: the old figure no longer holds.
        _known.erase(it);
        return std::nullopt;
    }
    return *it;
}

std::optional<double> LoudnessService::gainFor(const QString& path) {
    const std::optional<MeasuredLoudness> m = measurement(path);
    if (!m) {
        request({path}, true);
        return std::nullopt;
    }
    // Tagged and failed files are known as well: they give no gain and are not queued again from
    // here until their stamp changes.
    if (m->state != MeasuredLoudness::State::measured)
        return std::nullopt;
    return loudness::playableGain(*m);
}

void LoudnessService::request(const QStringList& paths, bool first) {
    if (paths.isEmpty() || !enabled())
        return;
    _ensureLoaded();
    {
        QMutexLocker lock(&_mutex);
        for (const QString& path : paths) {
            if (path.isEmpty() || _known.contains(path))
                continue;
            if (_queued.contains(path)) {
                if (first) {
                    _queue.erase(std::remove(_queue.begin(), _queue.end(), path), _queue.end());
                    _queue.push_front(path);
                }
                continue;
            }
            _queued.insert(path);
            if (first)
                _queue.push_front(path);
            else
                _queue.push_back(path);
        }
        if (_queue.empty())
            return;
    }
    _startWorker();
}

void LoudnessService::_requestLibrary() {
    request(TagService::instance().knownPaths());
}

bool LoudnessService::busy() const {
    return _running;
}

void LoudnessService::_startWorker() {
    if (_running)
        return;
    _running = true;
    _stop = false;
    const QString cacheFile = TagCache::defaultFilePath();
    _pool.start([this, cacheFile] { _runWorker(cacheFile); });
}

void LoudnessService::_runWorker(QString cacheFile) {
    // The lowest priority this thread can have: decoding waits for everything else.
    QThread::currentThread()->setPriority(QThread::LowestPriority);
    (void)::setpriority(PRIO_PROCESS, id_t(::gettid()), 19);
    TagCache cache(cacheFile);
    while (!_stop.load()) {
        QString path;
        {
            // The lock covers the queue only, never the decoding, so request() does not wait for a
            // whole file.
            QMutexLocker lock(&_mutex);
            if (_queue.empty())
                break;
            path = _queue.front();
            _queue.pop_front();
        }
        _decodes.fetch_add(1);
        const MeasuredLoudness row = loudness::measureFile(path, &_stop);
        // A stopped measurement can come back as `failed`; storing it would mark a good file as
        // undecodable until it changes.
        if (_stop.load())
            break;
        if (!cache.storeLoudness(path, row))
            debugLog(QStringLiteral("Loudness: cannot store the measurement of ") + path);
        // Queued to the service's thread, where _known is kept. Calls posted from one thread to
        // one object arrive in order, so the last result comes before _onWorkerDone.
        QMetaObject::invokeMethod(
            this, [this, path, row] { _onMeasured(path, row); }, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this, [this] { _onWorkerDone(); }, Qt::QueuedConnection);
}

void LoudnessService::_onMeasured(const QString& path, const MeasuredLoudness& row) {
    {
        QMutexLocker lock(&_mutex);
        _queued.remove(path);
    }
    // Entered before the signal, so that a slot calling gainFor() finds it.
    _known.insert(path, row);
    Q_EMIT measured(path);
}

// A request made after the worker found the queue empty but before this call sees _running still
// set and starts nothing. The second look at the queue picks it up; otherwise idle would be
// emitted with that file still waiting.
void LoudnessService::_onWorkerDone() {
    _running = false;
    bool more = false;
    {
        QMutexLocker lock(&_mutex);
        more = !_queue.empty() && !_stop.load();
    }
    if (more) {
        _startWorker();
        return;
    }
    Q_EMIT idle();
}

// The order matters: the worker ends first, then its posted calls are delivered while _stop is
// still set, so that _onWorkerDone starts no new run. Only then are the tables cleared, or a late
// result would fill them again.
void LoudnessService::resetForTest() {
    _stop = true;
    _pool.waitForDone();
    QCoreApplication::sendPostedEvents(this);
    _stop = false;
    _running = false;
    {
        QMutexLocker lock(&_mutex);
        _queue.clear();
        _queued.clear();
    }
    _known.clear();
    _loaded = false;
    _decodes = 0;
}
