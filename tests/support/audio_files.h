// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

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

/// Generated tones shared by the tests of one executable (made once: encoding costs time).
class Tones {
public:
    static Tones& instance() {
        static Tones tones;
        return tones;
    }
    /// A tone of @p ms milliseconds at @p hz in the format of @p ext, named @p name (optional).
    QString get(const QString& ext, int ms = 500, int hz = 440, const QString& name = QString()) {
        const QString file = name.isEmpty() ? QStringLiteral("tone_%1_%2.%3").arg(ms).arg(hz).arg(ext) : name;
        const QString path = _dir.filePath(file);
        if (!QFile::exists(path))
            makeTone(path, encoderFor(ext), ms, hz);
        return path;
    }
    QString path(const QString& name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
};

/// A tone of @p ms milliseconds in the format of @p ext, made once per test program.
inline QString tone(int ms, const QString& ext = QStringLiteral("wav")) {
    return Tones::instance().get(ext, ms);
}

/// A song of the library at @p path, by the artist and album the UI tests show.
inline Song localSong(int64_t id, const QString& title, const QString& path) {
    return Song{.id = id,
                .title = title,
                .artist = QStringLiteral("Aria Vale"),
                .album = QStringLiteral("Night Album"),
                .data = path,
                .uri = path};
}

/// A station of the radio directory that streams from @p url.
inline Song radioSong(const QString& name, const QString& url) {
    return Song{.id = Song::remoteIdFor(QStringLiteral("radio:") + name),
                .title = name,
                .artist = QStringLiteral("Radio"),
                .data = url,
                .uri = url,
                .sourceKind = SongSourceKind::radio};
}

} // namespace test_audio
