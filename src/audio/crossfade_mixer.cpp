// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/crossfade_mixer.h"

#include "platform/debug_log.h"

#include <QString>

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace {
constexpr const char* mixerKey = "tembro-crossfade-mixer";
} // namespace

struct CrossfadeMixer::State {
    std::mutex mutex;
    // The fade out of the current song, into the decoded head of the next one.
    bool armed = false;
    /// Counts arms, so that a head decoded for an older one is thrown away.
    quint64 generation = 0;
    bool headReady = false;
    std::vector<float> head; ///< interleaved, in the pad's format
    qint64 consumed = 0;     ///< frames of the head mixed in so far
    qint64 lastOverlap = 0;
    GstClockTime fadeStart = GST_CLOCK_TIME_NONE; ///< stream time of the current song
    GstClockTime fadeLength = 0;
    // The next song after the handover: the part already heard is skipped, the fade-in goes on.
    bool incoming = false;
    GstClockTime skip = 0;
    GstClockTime incomingLength = 0;
    bool segmentMoved = false;
    int rate = 0;
    int channels = 0;
    GstSegment segment{};

    /// Equal-power curves: the sum keeps its loudness through the fade.
    static double fadeIn(double f) { return std::sin(std::clamp(f, 0.0, 1.0) * std::numbers::pi / 2); }
    static double fadeOut(double f) { return std::cos(std::clamp(f, 0.0, 1.0) * std::numbers::pi / 2); }

    GstPadProbeReturn onEvent(GstPadProbeInfo* info) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_CAPS: {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            GstAudioInfo audio;
            if (caps && gst_audio_info_from_caps(&audio, caps)) {
                rate = GST_AUDIO_INFO_RATE(&audio);
                channels = GST_AUDIO_INFO_CHANNELS(&audio);
            }
            break;
        }
        case GST_EVENT_FLUSH_STOP:
            // A seek: the fade starts again from its beginning if the position comes back to it; a seek
            // in the next song is in its own time, nothing is skipped any more.
            consumed = 0;
            incoming = false;
            break;
        case GST_EVENT_STREAM_START:
            if (armed && consumed > 0 && rate > 0) {
                // The next song follows: what was heard of it is skipped in its own stream.
                incoming = true;
                skip = gst_util_uint64_scale(guint64(consumed), GST_SECOND, guint64(rate));
                incomingLength = fadeLength;
                segmentMoved = false;
                lastOverlap = consumed;
            }
            armed = false;
            head.clear();
            headReady = false;
            consumed = 0;
            break;
        case GST_EVENT_SEGMENT: {
            const GstSegment* in = nullptr;
            gst_event_parse_segment(event, &in);
            gst_segment_copy_into(in, &segment);
            if (incoming && !segmentMoved && segment.format == GST_FORMAT_TIME) {
                segment.start += skip;
                segment.time += skip;
                segment.position = segment.start;
                segmentMoved = true;
                GstEvent* moved = gst_event_new_segment(&segment);
                gst_event_set_seqnum(moved, gst_event_get_seqnum(event));
                gst_event_unref(event);
                GST_PAD_PROBE_INFO_DATA(info) = moved;
            }
            break;
        }
        default:
            break;
        }
        return GST_PAD_PROBE_OK;
    }

    GstPadProbeReturn onBuffer(GstPadProbeInfo* info) {
        if ((!armed && !incoming) || rate <= 0 || channels <= 0 || segment.format != GST_FORMAT_TIME)
            return GST_PAD_PROBE_OK;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        const int bpf = channels * int(sizeof(float));
        if (incoming) {
            // What was heard already is cut off; the rest of the fade-in goes on from where it was.
            buffer = gst_audio_buffer_clip(buffer, &segment, rate, bpf);
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            if (!buffer)
                return GST_PAD_PROBE_HANDLED;
        }
        const guint64 pts = GST_BUFFER_PTS(buffer);
        const guint64 streamStart = gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, pts);
        if (streamStart == GST_CLOCK_TIME_NONE)
            return GST_PAD_PROBE_OK;
        const gsize frames = gst_buffer_get_size(buffer) / gsize(bpf);
        const GstClockTime end = streamStart + gst_util_uint64_scale(frames, GST_SECOND, guint64(rate));
        if (incoming && streamStart >= incomingLength)
            incoming = false;
        const bool fadingOut = armed && headReady && end > fadeStart;
        if (!incoming && !fadingOut)
            return GST_PAD_PROBE_OK;
        buffer = gst_buffer_make_writable(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
            return GST_PAD_PROBE_OK;
        auto* s = reinterpret_cast<float*>(map.data);
        // Whole frames, not nanoseconds, decide where the fade begins: no frame is counted twice or lost.
        auto frameAt = [&](GstClockTime t) {
            return qint64(gst_util_uint64_scale_round(t, guint64(rate), GST_SECOND));
        };
        const qint64 firstFrame = frameAt(streamStart);
        const qint64 fadeFrame = frameAt(fadeStart);
        const double length = double(std::max<qint64>(frameAt(fadeLength), 1));
        const double inLength = double(std::max<qint64>(frameAt(incomingLength), 1));
        for (gsize i = 0; i < frames; ++i) {
            const qint64 at = firstFrame + qint64(i);
            float* frame = s + i * gsize(channels);
            if (incoming) {
                const double g = fadeIn(double(at) / inLength);
                for (int c = 0; c < channels; ++c)
                    frame[c] = float(frame[c] * g);
            }
            if (!fadingOut || at < fadeFrame)
                continue;
            const double f = double(at - fadeFrame) / length;
            const bool more = consumed < qint64(head.size() / size_t(channels));
            for (int c = 0; c < channels; ++c) {
                const float next = more ? head[size_t(consumed) * size_t(channels) + size_t(c)] : 0.0f;
                frame[c] = float(frame[c] * fadeOut(f) + next * fadeIn(f));
            }
            if (more)
                ++consumed;
        }
        gst_buffer_unmap(buffer, &map);
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn onProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto& self = **static_cast<std::shared_ptr<State>*>(data);
        // Short work on plain data; nothing here pushes or waits while holding the lock.
        std::lock_guard lock(self.mutex);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
            return self.onBuffer(info);
        return self.onEvent(info);
    }
};

CrossfadeMixer* CrossfadeMixer::attach(GstElement* element) {
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    if (!pad)
        return nullptr;
    auto state = std::make_shared<State>();
    gst_segment_init(&state->segment, GST_FORMAT_UNDEFINED);
    auto* mixer = new CrossfadeMixer(state);
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &State::onProbe, new std::shared_ptr<State>(state),
                      [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    g_object_set_data_full(G_OBJECT(element), mixerKey, mixer,
                           [](gpointer data) { delete static_cast<CrossfadeMixer*>(data); });
    gst_object_unref(pad);
    return mixer;
}

namespace {

/// Decodes the first @p frames frames of @p uri as interleaved floats of @p rate and @p channels.
std::vector<float> decodeHead(const QByteArray& uri, int rate, int channels, qint64 frames) {
    struct Collect {
        std::vector<float> samples;
        size_t wanted = 0;
        std::atomic<bool> full{false};
    } collect;
    collect.wanted = size_t(frames) * size_t(channels);
    const QString description =
        QStringLiteral("uridecodebin name=d ! audioconvert ! audioresample ! "
                       "audio/x-raw,format=F32LE,layout=interleaved,rate=%1,channels=%2 ! "
                       "fakesink name=out sync=false signal-handoffs=true")
            .arg(rate)
            .arg(channels);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    g_clear_error(&error);
    if (!pipeline)
        return {};
    GstElement* decoder = gst_bin_get_by_name(GST_BIN(pipeline), "d");
    g_object_set(decoder, "uri", uri.constData(), nullptr);
    gst_object_unref(decoder);
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_signal_connect(out, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
                         auto* c = static_cast<Collect*>(data);
                         if (c->full.load())
                             return;
                         GstMapInfo map;
                         if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
                             return;
                         const auto* f = reinterpret_cast<const float*>(map.data);
                         const size_t n = std::min(map.size / sizeof(float), c->wanted - c->samples.size());
                         c->samples.insert(c->samples.end(), f, f + n);
                         gst_buffer_unmap(buffer, &map);
                         if (c->samples.size() >= c->wanted)
                             c->full.store(true);
                     }),
                     &collect);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    for (int waited = 0; !collect.full.load() && waited < 3000; waited += 10) {
        GstMessage* m = gst_bus_timed_pop_filtered(bus, 10 * GST_MSECOND,
                                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (m) {
            gst_message_unref(m);
            break;
        }
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    collect.full.store(true);
    return std::move(collect.samples);
}

} // namespace

void CrossfadeMixer::arm(const QByteArray& nextUri, quint64 currentEndNs, quint64 lengthNs) {
    int rate = 0;
    int channels = 0;
    quint64 generation = 0;
    {
        std::lock_guard lock(_state->mutex);
        rate = _state->rate;
        channels = _state->channels;
        generation = ++_state->generation;
        _state->armed = false;
        _state->headReady = false;
        _state->head.clear();
        _state->consumed = 0;
        if (rate <= 0 || channels <= 0 || nextUri.isEmpty() || lengthNs == 0 || currentEndNs <= lengthNs)
            return;
        _state->fadeStart = currentEndNs - lengthNs;
        _state->fadeLength = lengthNs;
        _state->armed = true;
    }
    const qint64 frames = qint64(gst_util_uint64_scale(lengthNs, guint64(rate), GST_SECOND));
    // Decoding a few seconds takes milliseconds, but it must never hold up the event loop or the
    // pipeline: it runs on its own thread and hands its result over if the arm still stands.
    std::thread([state = _state, nextUri, rate, channels, frames, generation] {
        std::vector<float> head = decodeHead(nextUri, rate, channels, frames);
        std::lock_guard lock(state->mutex);
        if (state->generation != generation || !state->armed)
            return;
        if (head.empty()) {
            state->armed = false;
            return;
        }
        // A next song shorter than the fade makes the fade as long as the song.
        const qint64 got = qint64(head.size()) / channels;
        if (got < frames)
            state->fadeLength = gst_util_uint64_scale(guint64(got), GST_SECOND, guint64(rate));
        state->fadeStart =
            state->fadeStart +
            (gst_util_uint64_scale(guint64(frames), GST_SECOND, guint64(rate)) - state->fadeLength);
        state->head = std::move(head);
        state->headReady = true;
    }).detach();
}

void CrossfadeMixer::disarm() {
    std::lock_guard lock(_state->mutex);
    ++_state->generation;
    _state->armed = false;
    _state->head.clear();
    _state->headReady = false;
}

void CrossfadeMixer::reset() {
    disarm();
    std::lock_guard lock(_state->mutex);
    _state->incoming = false;
}

qint64 CrossfadeMixer::lastOverlapFrames() const {
    std::lock_guard lock(_state->mutex);
    return _state->lastOverlap;
}

bool CrossfadeMixer::prepared() const {
    std::lock_guard lock(_state->mutex);
    return _state->armed && _state->headReady;
}
