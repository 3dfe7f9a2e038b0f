// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace test_audio {

/// Renders a sine tone of @p milliseconds into @p path, encoded by the gst-launch fragment
/// @p encoder ("wavenc", "lamemp3enc", "flacenc", "vorbisenc ! oggmux" ...). Throws on failure.
void makeTone(const QString& path, const QString& encoder, int milliseconds = 500, int frequency = 440,
              int channels = 2);

/// The encoder fragment for one of the accepted extensions ("mp3", "m4a", ... without dot).
QString encoderFor(const QString& extension);

/// 16-bit PCM samples of a WAV file, channels interleaved; none when it is not such a file.
struct WavData {
    int sampleRate = 0;
    int channels = 0;
    QByteArray pcm; ///< int16 little-endian frames
    qint64 frames() const { return channels ? pcm.size() / (2 * channels) : 0; }
    /// Dominant frequency of the first channel, from upward zero crossings.
    double frequency() const;
    /// Largest absolute sample of the first channel, 0 … 1.
    double peak() const;
};
std::optional<WavData> readWav(const QString& path);

} // namespace test_audio
