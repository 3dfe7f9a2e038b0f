// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

/// What the tags of one audio file say. Texts are trimmed; a field the file does not carry is empty
/// (numbers 0).
struct AudioTags {
    QString title;
    QString artist; ///< the track artist, else the album artist
    QString album;
    int track = 0;
    int disc = 0;
    int year = 0;
    int64_t durationMs = 0;
    /// The embedded front cover as stored (any other picture when there is no front cover); empty when
    /// none or when it is larger than TagReader::maxPictureBytes.
    QByteArray picture;
};

/// One line of synchronised lyrics.
struct TaggedLyricLine {
    int64_t timeMs = 0;
    QString text;
};

/// The lyrics frames of one file: the unsynchronised text (ID3 USLT, Vorbis/APE "LYRICS", MP4 "©lyr",
/// ASF "WM/Lyrics") and the synchronised lines (ID3 SYLT with millisecond time stamps), in time order.
struct TaggedLyrics {
    QString text;
    QList<TaggedLyricLine> synced;
};

/// Reads tags, durations, covers and lyrics with TagLib from the ten audio formats the library accepts
/// (MP3 with ID3v1/ID3v2/APE, MP4/AAC, FLAC, Ogg Vorbis/Opus, WMA, WAV and AIFF).
///
/// Files are opened by their exact bytes, so names that are not valid UTF-8 work. Anything that is not
/// a regular file, or that TagLib cannot make sense of, gives none: the song then keeps the values its
/// path gives it. Safe to call from any thread.
class TagReader {
public:
    /// Embedded pictures above this size are not taken (a cover is a few hundred kilobytes).
    static constexpr qsizetype maxPictureBytes = 16 * 1024 * 1024;
    /// Files whose ID3v2 tag claims more than this are not read (their songs keep the values their paths
    /// give): a real tag with a large cover is a few megabytes. Any other block of this size or more
    /// (a picture, an atom, a chunk) is skipped unread.
    static constexpr int64_t maxTagBytes = 16 * 1024 * 1024;
    /// TagLib reads at most this much of one file; a file whose tags take more is not read.
    static constexpr int64_t maxReadBytes = 2 * maxTagBytes;

    /// @brief The tags of @p path; none when it is not a readable audio file.
    static std::optional<AudioTags> read(const QString& path, bool withPicture = true);
    /// @brief The lyrics frames of @p path; empty when it has none.
    static TaggedLyrics readLyrics(const QString& path);

    /// How many files have been opened for their tags since the start (tests check that an unchanged
    /// library is not read again).
    static int readCount() { return _reads.load(); }
    /// How many bytes TagLib read from the last file opened on this thread (tests check that a huge
    /// picture is stepped over, not read).
    static int64_t lastBytesRead();

private:
    static inline std::atomic<int> _reads{0};
};
