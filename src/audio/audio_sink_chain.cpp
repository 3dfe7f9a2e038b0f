// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audio_sink_chain.h"

#include "audio/audio_engine.h"
#include "platform/app_settings.h"
#include "platform/debug_log.h"

#include <QList>
#include <QSet>
#include <QString>

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <deque>

namespace audio_sink_chain {

/// Every element goes through here so that a missing plugin names its factory.
GstElement* makeElement(const char* factory, const char* name) {
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element)
        throw AudioEngineException(QStringLiteral("GStreamer element \"%1\" is missing; install the plugin "
                                                  "package that provides it")
                                       .arg(QString::fromUtf8(factory)));
    return element;
}

namespace {

/// Why the sink described by the setting cannot play, or an empty text when it can.
QString sinkProblem(GstElement* sink) {
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    if (!pad)
        return QStringLiteral("it takes no audio in");
    gst_object_unref(pad);
    // Opening the output now, not at the first song, lets a wrong device fall back before anything plays.
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(sink, GST_STATE_NULL);
        return QStringLiteral("its output cannot be opened");
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    return QString();
}

constexpr const char* bypassKey = "tembro-spectrum-bypass";

/// The spectrum's buffers go around it while nobody reads its analysis: while it posts no messages
/// (the visualizer is stopped) or nothing wants the level (see setSpectrumWanted). It only looks at
/// the sound, never changes it, so skipping it is inaudible and saves its analysis. Buffers are handed
/// from its sink pad straight to its source pad; events and queries still pass through it, so it stays
/// negotiated and ready to listen again at any buffer, without relinking.
struct SpectrumBypass {
    std::atomic<bool> posting{false};
    std::atomic<bool> wanted{true};
    GstPad* src = nullptr;

    ~SpectrumBypass() {
        if (src)
            gst_object_unref(src);
    }

    static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* bypass = static_cast<SpectrumBypass*>(data);
        if (bypass->posting.load(std::memory_order_relaxed) && bypass->wanted.load(std::memory_order_relaxed))
            return GST_PAD_PROBE_OK;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GST_PAD_PROBE_INFO_DATA(info) = nullptr;
        GST_PAD_PROBE_INFO_FLOW_RETURN(info) = gst_pad_push(bypass->src, buffer);
        return GST_PAD_PROBE_HANDLED;
    }

    static void onPostMessages(GObject* spectrum, GParamSpec*, gpointer data) {
        gboolean posting = FALSE;
        g_object_get(spectrum, "post-messages", &posting, nullptr);
        static_cast<SpectrumBypass*>(data)->posting.store(posting, std::memory_order_relaxed);
    }
};

void bypassWhileIdle(GstElement* spectrum) {
    GstPad* sink = gst_element_get_static_pad(spectrum, "sink");
    GstPad* src = gst_element_get_static_pad(spectrum, "src");
    if (!sink || !src) {
        if (sink)
            gst_object_unref(sink);
        if (src)
            gst_object_unref(src);
        return;
    }
    auto* bypass = new SpectrumBypass;
    bypass->src = src;
    SpectrumBypass::onPostMessages(G_OBJECT(spectrum), nullptr, bypass);
    // The probe owns the state; it goes with the pad, which goes with the element.
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, &SpectrumBypass::onBuffer, bypass,
                      [](gpointer data) { delete static_cast<SpectrumBypass*>(data); });
    g_signal_connect(spectrum, "notify::post-messages", G_CALLBACK(&SpectrumBypass::onPostMessages), bypass);
    g_object_set_data(G_OBJECT(spectrum), bypassKey, bypass);
    gst_object_unref(sink);
}

constexpr const char* fadingBypassKey = "tembro-fading-bypass";

/// Keeps an effect element whose latency and state matter (the pitch shifter) out of the flow while it
/// is neutral, and brings it in and out without a click.
///
/// Out of the flow, buffers go from its sink pad straight to its source pad, as with the spectrum. In
/// the flow, every buffer is handed to the element from here, its output is collected in a backlog
/// instead of going downstream, and what goes downstream is the incoming buffer (its timestamps and
/// length) with the element's samples in it: the element's latency never moves the timeline, and
/// nothing downstream notices a switch. A switch crossfades between the two over a few milliseconds,
/// once the backlog holds enough to never run dry. Segments pass around the element, so that a new
/// song following without a gap does not reset it (the pitch shifter would drop what it holds); a
/// flush (a seek) resets it as usual, and the output starts from silence until the backlog is full.
struct FadingBypass {
    static constexpr int kFadeFrames = 882; // 20 ms at 44.1 kHz

    /// What the element must have given before its output is heard: more than it ever holds back (the
    /// pitch shifter), or nothing for an element without latency.
    int backlogFrames = 0;
    std::atomic<bool> wanted{false};
    GstPad* sink = nullptr;
    GstPad* src = nullptr;

    // The rest is touched only by the streaming thread, and by a flush's end, which comes while that
    // thread stands still. No lock: a lock held while pushing would block the flush that frees a
    // waiting sink.
    bool inner = false;     ///< our own call into the element
    bool capturing = false; ///< the element's output goes into the backlog
    bool ownPush = false;   ///< a buffer we push ourselves
    bool resetting = false; ///< our own flush of the element, kept from going downstream
    bool engaged = false;   ///< the element is fed
    bool consuming = false; ///< the backlog was full once and is read from
    double wet = 0.0;       ///< weight of the element's output
    double ramp = 1.0;      ///< fade-in from silence after a flush
    int channels = 2;
    std::deque<float> backlog;
    GstClockTime lastEnd = GST_CLOCK_TIME_NONE;

    ~FadingBypass() {
        if (sink)
            gst_object_unref(sink);
        if (src)
            gst_object_unref(src);
    }

    GstFlowReturn pushOwn(GstBuffer* buffer) {
        ownPush = true;
        const GstFlowReturn ret = gst_pad_push(src, buffer);
        ownPush = false;
        return ret;
    }

    /// Empties the element's state without telling anyone downstream.
    void resetElement() {
        // A flush's end takes the segment off both pads; it is put back, as if nothing had happened.
        GstEvent* segment = gst_pad_get_sticky_event(sink, GST_EVENT_SEGMENT, 0);
        resetting = true;
        inner = true;
        gst_pad_send_event(sink, gst_event_new_flush_start());
        gst_pad_send_event(sink, gst_event_new_flush_stop(FALSE));
        inner = false;
        resetting = false;
        if (segment) {
            gst_pad_store_sticky_event(sink, segment);
            gst_pad_store_sticky_event(src, segment);
            gst_event_unref(segment);
        }
    }

    GstFlowReturn process(GstBuffer* buffer) {
        const bool want = wanted.load(std::memory_order_relaxed);
        if (!engaged && !want)
            return pushOwn(buffer);
        if (!engaged) {
            engaged = true;
            consuming = false;
            wet = 0.0;
            ramp = 1.0;
            backlog.clear();
        }
        inner = true;
        capturing = true;
        const GstFlowReturn fed = gst_pad_chain(sink, gst_buffer_ref(buffer));
        capturing = false;
        inner = false;
        if (fed != GST_FLOW_OK && fed != GST_FLOW_EOS) {
            gst_buffer_unref(buffer);
            return fed;
        }
        if (!consuming && backlog.size() >= size_t(backlogFrames * channels))
            consuming = true;
        if (!consuming && !want)
            wet = 0.0; // nothing of the element was heard yet: back to the plain sound at once

        buffer = gst_buffer_make_writable(buffer);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
            auto* samples = reinterpret_cast<float*>(map.data);
            const gsize frames = map.size / (sizeof(float) * gsize(channels));
            const double step = 1.0 / kFadeFrames;
            const double target = want ? 1.0 : 0.0;
            for (gsize f = 0; f < frames; ++f) {
                if (consuming)
                    wet = target > wet ? std::min(target, wet + step) : std::max(target, wet - step);
                if (consuming && ramp < 1.0)
                    ramp = std::min(1.0, ramp + step);
                for (int c = 0; c < channels; ++c) {
                    float& s = samples[f * gsize(channels) + gsize(c)];
                    float w = 0.0f;
                    if (consuming && !backlog.empty()) {
                        w = backlog.front();
                        backlog.pop_front();
                    }
                    s = float(double(s) * (1.0 - wet) + double(w) * wet * ramp);
                }
            }
            gst_buffer_unmap(buffer, &map);
        }
        if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer))
            lastEnd = GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer);
        if (!want && wet <= 0.0) {
            engaged = false;
            consuming = false;
            backlog.clear();
            resetElement();
        }
        return pushOwn(buffer);
    }

    /// What the element still holds back when the stream ends goes out before the end.
    void drain() {
        if (!engaged || !consuming || backlog.empty())
            return;
        const gsize n = backlog.size();
        GstBuffer* tail = gst_buffer_new_allocate(nullptr, n * sizeof(float), nullptr);
        GstMapInfo map;
        if (gst_buffer_map(tail, &map, GST_MAP_WRITE)) {
            auto* samples = reinterpret_cast<float*>(map.data);
            for (gsize i = 0; i < n; ++i)
                samples[i] = float(backlog[i] * wet * ramp);
            gst_buffer_unmap(tail, &map);
        }
        backlog.clear();
        if (GST_CLOCK_TIME_IS_VALID(lastEnd)) {
            GST_BUFFER_PTS(tail) = lastEnd;
            if (GstCaps* caps = gst_pad_get_current_caps(sink)) {
                int rate = 0;
                gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
                gst_caps_unref(caps);
                if (rate > 0)
                    GST_BUFFER_DURATION(tail) = gst_util_uint64_scale(n / gsize(channels), GST_SECOND, rate);
            }
        }
        pushOwn(tail);
    }

    static GstPadProbeReturn onSink(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<FadingBypass*>(data);
        if (self->inner)
            return GST_PAD_PROBE_OK;
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            GST_PAD_PROBE_INFO_DATA(info) = nullptr;
            GST_PAD_PROBE_INFO_FLOW_RETURN(info) = self->process(buffer);
            return GST_PAD_PROBE_HANDLED;
        }
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_CAPS: {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            int channels = 2;
            if (caps && gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &channels))
                self->channels = std::max(1, channels);
            break;
        }
        case GST_EVENT_SEGMENT:
            // Kept on the sink pad as if the element had taken it, and passed on downstream.
            gst_pad_store_sticky_event(self->sink, event);
            gst_pad_push_event(self->src, gst_event_ref(event));
            return GST_PAD_PROBE_DROP;
        case GST_EVENT_FLUSH_STOP:
            self->backlog.clear();
            self->consuming = false;
            self->lastEnd = GST_CLOCK_TIME_NONE;
            if (self->engaged) {
                self->wet = 1.0;
                self->ramp = 0.0;
            }
            break;
        case GST_EVENT_EOS:
            self->drain();
            break;
        default:
            break;
        }
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn onSrc(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<FadingBypass*>(data);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
            if (self->ownPush)
                return GST_PAD_PROBE_OK;
            if (self->capturing) {
                GstMapInfo map;
                GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    const auto* f = reinterpret_cast<const float*>(map.data);
                    self->backlog.insert(self->backlog.end(), f, f + map.size / sizeof(float));
                    gst_buffer_unmap(buffer, &map);
                }
            }
            return GST_PAD_PROBE_DROP; // the element's own timing never reaches downstream
        }
        return self->resetting ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }
};

void bypassWhenNeutral(GstElement* element, int backlogFrames) {
    GstPad* sink = gst_element_get_static_pad(element, "sink");
    GstPad* src = gst_element_get_static_pad(element, "src");
    if (!sink || !src) {
        if (sink)
            gst_object_unref(sink);
        if (src)
            gst_object_unref(src);
        return;
    }
    auto* bypass = new FadingBypass;
    bypass->backlogFrames = backlogFrames;
    bypass->sink = sink;
    bypass->src = src;
    gst_pad_add_probe(src,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &FadingBypass::onSrc, bypass, nullptr);
    // The sink pad's probe owns the state; it goes with the pad, which goes with the element.
    gst_pad_add_probe(sink,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &FadingBypass::onSink, bypass,
                      [](gpointer data) { delete static_cast<FadingBypass*>(data); });
    g_object_set_data(G_OBJECT(element), fadingBypassKey, bypass);
}

} // namespace

void setEffectEngaged(GstElement* element, bool engaged) {
    if (!element)
        return;
    if (auto* bypass = static_cast<FadingBypass*>(g_object_get_data(G_OBJECT(element), fadingBypassKey)))
        bypass->wanted.store(engaged, std::memory_order_relaxed);
}

void setSpectrumWanted(GstElement* spectrum, bool wanted) {
    if (!spectrum)
        return;
    if (auto* bypass = static_cast<SpectrumBypass*>(g_object_get_data(G_OBJECT(spectrum), bypassKey)))
        bypass->wanted.store(wanted, std::memory_order_relaxed);
}

GstElement* makeSink() {
    const QString description = AppSettings::instance().value(QStringLiteral("audio_sink")).trimmed();
    if (!description.isEmpty()) {
        GError* error = nullptr;
        GstElement* sink = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        QString problem;
        if (!sink || error)
            problem = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
        else
            problem = sinkProblem(sink);
        g_clear_error(&error);
        if (problem.isEmpty()) {
            gst_object_set_name(GST_OBJECT(sink), "sink");
            return sink;
        }
        // Every engine falls back the same way; the log says so once.
        static QSet<QString> reported;
        if (!reported.contains(description)) {
            reported.insert(description);
            debugLog(QStringLiteral("Audio sink error: \"") + description + QStringLiteral("\": ") + problem +
                     QStringLiteral("; using the desktop default"));
        }
        if (sink)
            gst_object_unref(sink);
    }
    return makeElement("autoaudiosink", "sink");
}

GstElement* buildSinkBin() {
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

        // ReplayGain first, so that every effect after it hears the song at its corrected level. Out of
        // the flow while it is off; its limiter works only while it is on.
        if (GstElement* rg = gst_element_factory_make("rgvolume", "replaygain")) {
            g_object_set(rg, "album-mode", FALSE, "pre-amp", 0.0, "fallback-gain", 0.0, nullptr);
            chain << rg;
            if (GstElement* rgLimiter = gst_element_factory_make("rglimiter", "rg_limiter")) {
                g_object_set(rgLimiter, "enabled", FALSE, nullptr);
                chain << rgLimiter;
            }
        } else {
            debugLog(QStringLiteral("Audio engine: no ReplayGain element (rgvolume); songs play at their own "
                                    "level"));
        }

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
            // The limiter bends peaks towards full scale without reaching it, but a loud boost brings
            // them close enough that the 16-bit output rounds them onto it; a fixed margin behind the
            // limiter (set while it works) keeps them clear.
            GstElement* ceiling = makeElement("volume", "ceiling");
            g_object_set(ceiling, "volume", 1.0, nullptr);
            chain << ceiling;
        } else {
            debugLog(
                QStringLiteral("Audio engine: no limiter element (rglimiter); the boost plays unlimited"));
        }

        // Two gains in a row: the player's own ("volume": song loads reset it, the boost below 100 %
        // and the 8D swell move it) and the user's, which only the user changes.
        chain << makeElement("volume", "volume") << makeElement("volume", "user_volume");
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
    for (GstElement* e : chain) {
        if (g_strcmp0(GST_OBJECT_NAME(e), "spectrum") == 0)
            bypassWhileIdle(e);
        else if (g_strcmp0(GST_OBJECT_NAME(e), "pitch") == 0)
            bypassWhenNeutral(e, 6144);
        else if (g_strcmp0(GST_OBJECT_NAME(e), "replaygain") == 0)
            bypassWhenNeutral(e, 0);
    }
    GstPad* pad = gst_element_get_static_pad(chain.first(), "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

} // namespace audio_sink_chain
