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

#include <atomic>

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

} // namespace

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
    }
    GstPad* pad = gst_element_get_static_pad(chain.first(), "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

} // namespace audio_sink_chain
