// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

/// Small audio files with tags, made in the test: a tone from the GStreamer encoders, then the tags
/// written by TagLib.
namespace tagged_files {

struct Tags {
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    QByteArray picture; ///< embedded front cover (mp3, flac, m4a, ogg)
    int track = 0;      ///< 0: none
    int disc = 0;       ///< 0: none (flac, ogg, m4a)
};

/// A half-second tone in the format of @p path's extension with @p tags written into it.
void make(const QString& path, const Tags& tags);

/// An encoded picture of one colour.
QByteArray picture(const QColor& colour, int width, int height, const char* format = "JPG");

/// An ID3v2.3 tag holding the given frames (each an id and its body), for hand-made hostile files.
/// @p claimedSize, when not negative, is written as the tag's size whatever the frames take.
QByteArray id3v2(const QList<QPair<QByteArray, QByteArray>>& frames, qint64 claimedSize = -1);

} // namespace tagged_files
