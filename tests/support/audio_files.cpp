// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/audio_files.h"

#include "audio/audio_backend.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <gst/gst.h>

#include <cmath>
#include <stdexcept>

namespace test_audio {

// Makes short test tones with GStreamer and reads WAV files back to measure them. makeTone puts an
// encoder fragment, such as one from encoderFor, between a sine source and a file sink, and blocks
// until the pipeline ends, fails or has run for 30 seconds. readWav collects the format and
// samples from the chunks of a file, and WavData then derives pitch and peak from the first
// channel alone.
void makeTone(const QString& path, const QString& encoder, int milliseconds, int frequency, int channels) {
    initAudioBackend(QStringLiteral("tests"));
    const int rate = 44100;
    const int perBuffer = 441; // 10 ms
    // The length comes in whole buffers of 10 ms, rounded down: 500 ms gives 50 buffers, and 505
    // ms gives 50 as well.
    const QString description =
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=%2 freq=%3 volume=0.5 ! "
                       "audio/x-raw,rate=%4,channels=%5 ! audioconvert ! %6 ! filesink name=out")
            .arg(milliseconds / 10)
            .arg(perBuffer)
            .arg(frequency)
            .arg(rate)
            .arg(channels)
            .arg(encoder);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline || error) {
        const std::string text = error ? error->message : "parse failed";
        g_clear_error(&error);
        throw std::runtime_error("makeTone: " + text);
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // Set as a property rather than written into the description, so spaces or quotes in the path
    // never reach the pipeline parser.
    g_object_set(out, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // End of stream on the bus means the sink has received everything; a null message means the
    // time ran out.
    GstMessage* msg =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // The failure is only noted here and thrown at the end, after the message, bus and pipeline
    // have been released.
    std::string failure;
    if (!msg)
        failure = "timed out";
    else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
        GError* e = nullptr;
        gst_message_parse_error(msg, &e, nullptr);
        failure = e ? e->message : "error";
        g_clear_error(&e);
    }
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    // An element must be back in the NULL state before its last reference goes; this also closes
    // the output file.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!failure.empty())
        throw std::runtime_error("makeTone " + encoder.toStdString() + ": " + failure);
}

QString encoderFor(const QString& extension) {
    static const QHash<QString, QString> encoders{
        {QStringLiteral("mp3"), QStringLiteral("lamemp3enc ! id3v2mux")},
        {QStringLiteral("m4a"), QStringLiteral("avenc_aac ! mp4mux")},
        {QStringLiteral("aac"), QStringLiteral("avenc_aac ! aacparse ! audio/mpeg,stream-format=adts")},
        {QStringLiteral("wav"), QStringLiteral("wavenc")},
        {QStringLiteral("flac"), QStringLiteral("flacenc")},
        {QStringLiteral("ogg"), QStringLiteral("vorbisenc ! oggmux")},
        {QStringLiteral("opus"), QStringLiteral("audioresample ! opusenc ! oggmux")},
        {QStringLiteral("wma"), QStringLiteral("avenc_wmav2 ! asfmux")},
        {QStringLiteral("aiff"), QStringLiteral("aiffmux")},
        {QStringLiteral("aif"), QStringLiteral("aiffmux")},
    };
    // An extension not in the table gives an empty string. The lookup is case-sensitive and
    // expects no dot.
    return encoders.value(extension);
}

std::optional<WavData> readWav(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray all = f.readAll();
    // The first 12 bytes are "RIFF", a size and "WAVE". The size is not looked at; the loop goes
    // by the real length of the file.
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavData wav;
    int bits = 0;
    qsizetype at = 12;
    while (at + 8 <= all.size()) {
        const QByteArray id = all.mid(at, 4);
        qsizetype size = qFromLittleEndian<quint32>(all.constData() + at + 4);
        const char* body = all.constData() + at + 8;
        // A chunk that claims more than the file holds is cut to what is left, so the samples of a
        // truncated file can still be read.
        if (at + 8 + size > all.size())
            size = all.size() - at - 8;
        if (id == "fmt ") {
            wav.channels = qFromLittleEndian<quint16>(body + 2);
            wav.sampleRate = int(qFromLittleEndian<quint32>(body + 4));
            bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            wav.pcm = QByteArray(body, size);
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // bits is still 0 when no "fmt " chunk was found, so such a file is refused too. One without a
    // "data" chunk is returned with empty pcm.
    if (bits != 16 || wav.channels == 0)
        return std::nullopt;
    return wav;
}

// N upward crossings enclose N - 1 periods. At 44100 Hz, 11 crossings from frame 100 to frame 1102
// give 10 * 44100 / 1002, about 440 Hz.
double WavData::frequency() const {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const qint64 n = frames();
    qint64 first = -1, last = -1, crossings = 0;
    for (qint64 i = 1; i < n; ++i) {
        if (s[(i - 1) * channels] < 0 && s[i * channels] >= 0) {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // One crossing encloses no period, and first would equal last in the division below.
    if (crossings < 2)
        return 0;
    return double(crossings - 1) * sampleRate / double(last - first);
}

// Dividing by 32768 maps the lowest sample, -32768, to exactly 1.0 and 16384 to 0.5. No frames
// give 0.
double WavData::peak() const {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    int best = 0;
    for (qint64 i = 0; i < frames(); ++i)
        best = std::max(best, std::abs(int(s[i * channels])));
    return best / 32768.0;
}

} // namespace test_audio
