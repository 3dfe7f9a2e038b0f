// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/playlist.h"
#include "models/song.h"

#include <QByteArray>
#include <QList>
#include <QString>

/// Why an entry of a playlist file was left out.
enum class ImportRefusal {
    unreadable,  ///< no text that can be a location (binary garbage, an unreadable document)
    address,     ///< an address of another kind: another scheme, another host, a broken web address
    notAudio,    ///< a path that does not name an audio file
    outsideHome, ///< a relative path that climbs out of the playlist's folder and the home folder
    tooMany,     ///< past the entry limit
};

/// What an imported playlist file gave: the songs it could read, in file order, and how many entries it
/// had to leave out, and why.
struct PlaylistImport {
    QString name; ///< the file's name without its extension
    QList<Song> songs;
    int skipped = 0;
    QList<ImportRefusal> reasons; ///< each reason once, in the order first met
};

/**
 * @brief Playlist files as other players write them: export to extended M3U in UTF-8, import from
 * .m3u, .m3u8, .pls and .xspf.
 *
 * Imported entries that name local files are matched to the library by path; a local file the library
 * does not know becomes a song that plays from its path; web addresses become station-like web songs.
 * Files are outside input: an entry that is not a readable audio location (binary garbage, another
 * scheme, a file that is not audio, a relative path that climbs out of both the playlist's folder and
 * the user's home folder, a `file:` address on another host) is left out, counted and given a reason,
 * and at most kMaxEntries songs and kMaxFileBytes bytes are read. Percent-escapes of file addresses
 * are bytes of the file's name, which need not be UTF-8; other lines that are not UTF-8 are read as
 * the bytes of a file that exists, else as Latin-1.
 */
class PlaylistFiles {
public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kMaxEntries = 10000;

    /// The extensions import understands, without dots.
    static QStringList importExtensions();

    /// The playlist as an .m3u8 text: "#EXTM3U", then per song "#EXTINF:<seconds>,<artist> - <title>"
    /// (-1 seconds when unknown) and its path or address.
    static QByteArray exportM3u8(const Playlist& playlist);
    /// A file name for @p playlistName ending in ".m3u8", with characters no file system takes replaced.
    static QString exportFileName(const QString& playlistName);

    /// Reads @p bytes as the playlist file @p filePath (its extension picks the format, its folder
    /// anchors relative entries), matching local entries against @p library. Relative entries may
    /// reach anywhere inside @p homeFolder (the user's home when empty).
    static PlaylistImport parse(const QByteArray& bytes, const QString& filePath, const QList<Song>& library,
                                const QString& homeFolder = QString());
    /// Reads the file at @p filePath; throws std::runtime_error when it cannot be read or is too large.
    static PlaylistImport importFile(const QString& filePath, const QList<Song>& library);
};
