// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signals made sample by sample, encoded to real formats, and what the engine's output made of them:
// the helpers of the tests that measure gaps, fades and gains on rendered audio.

#include "audio/audio_backend.h"
#include "support/audio_files.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>

#include <gst/gst.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

namespace rendered_audio {

constexpr int kRate = 44100;

/// A gst-launch fragment that writes 16-bit WAV to @p out.
inline QString wavSink(const QString& out) {
    return QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"%1\"")
        .arg(out);
}

/// A 16-bit stereo 44.1 kHz WAV at @p path of @p frames frames; frame i holds wave(i) × full scale.
inline QString writeWav(const QString& path, qint64 frames, const std::function<double(qint64)>& wave) {
    QByteArray pcm;
    pcm.reserve(int(frames * 4));
    for (qint64 i = 0; i < frames; ++i) {
        const auto s = qint16(std::clamp(std::lround(wave(i) * 32767.0), -32767L, 32767L));
        for (int c = 0; c < 2; ++c) {
            pcm.append(char(s & 0xff));
            pcm.append(char((s >> 8) & 0xff));
        }
    }
    QByteArray header;
    auto u32 = [&](quint32 v) {
        for (int b = 0; b < 4; ++b)
            header.append(char((v >> (8 * b)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        header.append(char(v & 0xff));
        header.append(char(v >> 8));
    };
    header.append("RIFF");
    u32(quint32(36 + pcm.size()));
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    header.append("data");
    u32(quint32(pcm.size()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(header + pcm);
    return path;
}

/// Runs a gst-launch description to its end; throws on an error.
inline void runPipeline(const QString& description) {
    initAudioBackend(QStringLiteral("tests"));
    GError* error = nullptr;
    GstElement* p = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!p || error) {
        const std::string text = error ? error->message : "parse failed";
        g_clear_error(&error);
        throw std::runtime_error(text);
    }
    gst_element_set_state(p, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(p);
    GstMessage* m =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
    if (!ok)
        throw std::runtime_error("pipeline failed: " + description.toStdString());
}

/// @p wav encoded as FLAC at @p out; @p tags is a taginject list ("replaygain-track-gain=-6.0").
inline QString toFlac(const QString& wav, const QString& out, const QString& tags = QString()) {
    const QString inject = tags.isEmpty() ? QString() : QStringLiteral("taginject tags=\"%1\" ! ").arg(tags);
    runPipeline(QStringLiteral("filesrc location=\"%1\" ! wavparse ! audioconvert ! %2flacenc ! "
                               "filesink location=\"%3\"")
                    .arg(wav, inject, out));
    return out;
}

/// Sample @p frame of @p channel as -1 … 1.
inline double sampleAt(const test_audio::WavData& w, qint64 frame, int channel = 0) {
    const auto* p = reinterpret_cast<const qint16*>(w.pcm.constData());
    return p[frame * w.channels + channel] / 32768.0;
}

/// The float samples reaching an element's sink pad (the engine's output, before the sink writes
/// them), channel 0 only; collection ends with the stream's EOS.
class Capture {
public:
    explicit Capture(GstElement* element) {
        _pad = gst_element_get_static_pad(element, "sink");
        _probe = gst_pad_add_probe(
            _pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            &Capture::onProbe, this, nullptr);
    }
    ~Capture() {
        gst_pad_remove_probe(_pad, _probe);
        gst_object_unref(_pad);
    }
    std::vector<float> samples() const {
        QMutexLocker lock(&_mutex);
        return _samples;
    }
    bool ended() const {
        QMutexLocker lock(&_mutex);
        return _ended;
    }
    /// Starts again from nothing (after a preroll that was thrown away).
    void clear() {
        QMutexLocker lock(&_mutex);
        _samples.clear();
        _ended = false;
    }

private:
    static GstPadProbeReturn onProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<Capture*>(data);
        QMutexLocker lock(&self->_mutex);
        if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (GST_EVENT_TYPE(event) == GST_EVENT_EOS)
                self->_ended = true;
            else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
                self->_samples.clear();
            return GST_PAD_PROBE_OK;
        }
        if (self->_ended)
            return GST_PAD_PROBE_OK;
        int channels = 2;
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &channels);
            gst_caps_unref(caps);
        }
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* f = reinterpret_cast<const float*>(map.data);
            const gsize n = map.size / sizeof(float);
            for (gsize i = 0; i < n; i += gsize(channels))
                self->_samples.push_back(f[i]);
            gst_buffer_unmap(buffer, &map);
        }
        return GST_PAD_PROBE_OK;
    }

    GstPad* _pad = nullptr;
    gulong _probe = 0;
    mutable QMutex _mutex;
    std::vector<float> _samples;
    bool _ended = false;
};

/// The first frame from which @p got stops following @p expected by more than @p tolerance; -1 when it
/// follows it to the end of the shorter one.
inline qint64 firstMismatch(const std::vector<float>& got, const std::function<double(qint64)>& expected,
                            qint64 frames, double tolerance) {
    const qint64 n = std::min<qint64>(frames, qint64(got.size()));
    for (qint64 i = 0; i < n; ++i)
        if (std::abs(got[size_t(i)] - expected(i)) > tolerance)
            return i;
    return -1;
}

} // namespace rendered_audio
