// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/lyrics.h"
#include "models/song.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

/// A lyrics file could not be written (the cache folder is read-only, the disk is full).
class LyricsFileSystemException : public std::runtime_error {
public:
    explicit LyricsFileSystemException(const QString& what)
        : std::runtime_error(("FileSystemException: " + what).toStdString()) {}
};

/// Lyrics kept in the audio file's own tags (unsynchronised or synchronised lyrics frames), as text;
/// empty when the file has none or its tags cannot be read.
QString embeddedLyricsText(const Song& song);

/// Finds synced lyrics for a song in up to three languages: an LRC file beside the audio file, the
/// file's own tags, a cached copy in the data folder and, for the original language, the LRCLIB lyrics
/// service. Holds nothing between calls.
class LyricsService : public QObject {
    Q_OBJECT
public:
    static LyricsService& instance();

    /// The lyrics service gets this long for one answer.
    static constexpr int kTimeoutMs = 5000;
    /// An LRC text longer than this is read only up to its last whole line within the limit: real lyrics
    /// are a few kilobytes, and a huge or binary file must not stall the player.
    static constexpr qint64 kMaxTextBytes = 2 * 1024 * 1024;
    /// At most this many timed lines are made from one text (a line may carry many time tags).
    static constexpr int kMaxLines = 20000;

    /// The lyrics of @p song. Fails only when the data folder cannot be found.
    QCoro::Task<LyricsBundle> loadLyrics(Song song);
    /// The timed lines of an LRC text, earliest first.
    static QList<TimedLyricLine> parseLrc(const QString& text);
    /// Writes @p lrc as the cached lyrics of @p song in @p language, replacing any earlier copy.
    /// Throws LyricsFileSystemException when the file cannot be written.
    QCoro::Task<> cacheLyrics(LyricsLanguage language, QString lrc, Song song);

    /// The time-out of lyrics lookups; shortened in tests.
    int timeoutMs = kTimeoutMs;
    /// Reads the lyrics in a song's tags; replaced in tests.
    std::function<QString(const Song&)> embeddedLyricsReader = embeddedLyricsText;

    /// What one language gave: its lines, or for the original language words without timing.
    struct LoadedLanguage {
        QList<TimedLyricLine> lines;
        QString plainText;
        bool instrumental = false;
    };

    QCoro::Task<LoadedLanguage> _loadLanguage(Song song, LyricsLanguage language);
    /// The sidecar files that may hold @p song's lyrics in @p language, in the order they are tried.
    static QStringList _sidecarFiles(const Song& song, LyricsLanguage language);
    /// The text of the first of @p files that exists and reads as UTF-8; none when no file does.
    static std::optional<QString> _readFirstExisting(const QStringList& files);
    /// Where the cached lyrics of @p song in @p language live.
    static QString _cacheFile(const Song& song, LyricsLanguage language);
    QCoro::Task<LoadedLanguage> _fetchOnlineLyrics(Song song);
    /// Reads one answer of the lyrics service into @p result (instrumental flag, plain words) and
    /// answers its synced LRC text; none when it has none or is not a JSON object.
    static std::optional<QString> _readOnlineAnswer(const QByteArray& body, LoadedLanguage& result);

    /// The whole text of the regular file @p path, if it exists and is UTF-8 (a byte-order mark is
    /// dropped); longer texts are cut at their last line end within kMaxTextBytes.
    static std::optional<QString> _readText(const QString& path);

private:
    LyricsService() = default;
};
