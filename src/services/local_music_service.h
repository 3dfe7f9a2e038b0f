// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/album.h"
#include "models/song.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

/// Whether the program may read the user's music. Desktops need no permission.
enum class LibraryAccessState { granted, denied };

/// A process-wide counter that tells library views to reload; it only ever grows during a run.
class LibraryTick : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)

public:
    int value() const { return _value; }
    /// Adds one and notifies.
    void raise();

Q_SIGNALS:
    void changed();

private:
    int _value = 0;
};

/// Finds the user's audio files on the local disk and turns them into songs and albums. Title, album,
/// folder and ids all come from the path; no tags are read.
///
/// Instances are not shared: each view or operation that needs the library makes its own and scans,
/// and an instance remembers only its own last scan. Only pendingOpenPaths and libraryTick() are
/// shared. A scan returns to the event loop every few milliseconds, so the interface stays responsive.
class LocalMusicService {
public:
    /// Audio files that should start playing once the library has loaded (command line, opened files).
    /// Only ever replaced as a whole; a scan reads a copy.
    static QStringList pendingOpenPaths;

    /// Raised by one each time openAudioFiles or addMusicFolder succeeds.
    static LibraryTick& libraryTick();

    /// Lower-case with the dot, in filter order.
    static const QStringList& audioExtensions();
    /// At most this many songs come from directory scanning (opened files come on top).
    static constexpr int maxScannedSongs = 20000;
    /// A root is depth 0; files in directories up to this many levels below it are found.
    static constexpr int maxDepth = 8;
    /// A scan gives the event loop a turn after about this many milliseconds of work, well inside what
    /// a user notices. Tests set 0 to make a scan give way as often as it can.
    static inline int scanSliceMs = 8;

    LocalMusicService();

    /// @brief Scans every source afresh, keeps the result in this instance and returns it sorted by title.
    QCoro::Task<QList<Song>> fetchLocalSongs();
    /// @brief The last scan grouped into albums (one per directory), sorted by name; scans first when
    /// this instance has no songs yet.
    QCoro::Task<QList<Album>> fetchAlbums();
    /// @brief The songs of one album in title order, from the last scan (or a fresh one when none).
    QCoro::Task<QList<Song>> fetchSongsFromAlbum(int64_t albumId);
    /// @brief Lets the user pick audio files, remembers them and queues them to play; true when at least
    /// one usable path was picked.
    QCoro::Task<bool> openAudioFiles();
    /// @brief Lets the user pick a folder to add to the library; true when one was picked.
    QCoro::Task<bool> addMusicFolder();
    /// The folders a scan looks in: the default music folders, then the added ones in the order added.
    static QStringList libraryFolders();
    /// Whether @p folder is one the user added (the default folders cannot be taken out).
    static bool isAddedFolder(const QString& folder);
    /// @brief Takes an added folder out of the library and raises the tick; its songs leave with the
    /// next scan (favorites and playlists keep their records). False when @p folder is not an added
    /// folder or the change could not be stored.
    static bool removeMusicFolder(const QString& folder);
    /// @brief Takes the songs pendingOpenPaths asks to play out of @p songs (in their order) and empties it.
    static QList<Song> takePendingOpenSongs(const QList<Song>& songs);
    QCoro::Task<LibraryAccessState> checkLibraryAccess();

    /// The songs of this instance's last full scan, by title.
    QList<Song> songs() const { return *_songs; }

    /// The default music folder under a home folder: @p base and "Music", joined with the separator the
    /// base is written with.
    static QString pJoin(const QString& base);

    // Path rules. Ids and normalised paths are stored by other parts of the program, so their values
    // must never change.

    /// Positive 31-bit FNV-1a over the UTF-16 units of the lower-cased text; the empty text gives the
    /// FNV start value.
    static int64_t _stableId(const QString& text);
    /// Forward slashes turned into backslashes, then lower-cased: one file reached twice has one key.
    static QString _normalizePath(const QString& path);
    /// From the last "." of the whole path, lower-cased; empty when there is none.
    static QString _extensionOf(const QString& path);
    /// The name of the directory holding @p filePath; "Music" when there is none.
    static QString _extractFolderName(const QString& filePath);
    static Song _songFromFile(const QString& path);
    static QList<Album> _albumsFromSongs(const QList<Song>& songs);
    static QStringList _defaultMusicFolders();

private:
    struct ScanState;

    static QCoro::Task<QList<Song>> _fetchDesktopSongs();
    static QCoro::Task<> _scanDirectory(QString directory, ScanState& state, int depth);
    static void _addFileIfAudio(const QString& path, ScanState& state);
    static QCoro::Task<QList<Song>> _sortByTitle(QList<Song> songs, ScanState& state);

    // Shared with running scans, so that a scan finishing after its instance is gone writes nowhere
    // harmful.
    std::shared_ptr<QList<Song>> _songs;
};
