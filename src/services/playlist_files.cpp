// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/playlist_files.h"

#include "platform/native_path.h"
#include "services/local_music_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <pugixml.hpp>

#include <stdexcept>
#include <sys/stat.h>
#include <variant>

namespace {

/// One entry as a file gives it, before it is resolved.
struct RawEntry {
    // Stays empty for a .pls number that has a title or length but no file; parsePls drops such
    // entries.
    QString location;
    // XSPF entries leave this empty, and parse() then has no second reading of the location to
    // try.
    QByteArray locationBytes; ///< the line as written, for lines of text files
    QString title;
    QString artist;
    // Zero means unknown: the parsers keep it when the file's value is missing, is not a number or
    // is not positive.
    qint64 durationMs = 0;
};

/// UTF-8 when the bytes are valid UTF-8, else Latin-1 (older .m3u files are written in the system's
/// 8-bit encoding).
QString decodeLine(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the line an error at once instead of input
    // held for a next call. A line ending in the single byte E9 therefore fails as UTF-8 and is
    // read as Latin-1 "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is turned into a QString, so hasError() means
    // something only after this statement.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

// Cuts at line feeds and drops one carriage return before each, so Unix and Windows line ends give
// the same lines. Empty lines stay in the list, and both callers skip them.
QList<QByteArray> splitLines(const QByteArray& bytes) {
    QByteArray body = bytes;
    // The byte order mark has to go from the bytes themselves, because locationBytes is taken from
    // them and would begin with it when the first line is a path.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QList<QByteArray> lines = body.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

/// "Artist - Title" into its two parts; without the separator the whole text is the title.
void splitDisplay(const QString& display, RawEntry& entry) {
    // The first separator decides: "A - B - C" gives artist "A" and title "B - C". With the
    // separator at position 0 there is no artist, so " - Song" becomes the title "- Song".
    const qsizetype dash = display.indexOf(QStringLiteral(" - "));
    if (dash > 0) {
        entry.artist = display.left(dash).trimmed();
        entry.title = display.mid(dash + 3).trimmed();
    } else {
        entry.title = display.trimmed();
    }
}

// An #EXTINF line describes the path that follows it, so its data waits in pending until the next
// line that is not a comment. Files without such lines work too; their entries have just a
// location.
QList<RawEntry> parseM3u(const QByteArray& bytes) {
    QList<RawEntry> out;
    RawEntry pending;
    bool havePending = false;
    for (const QByteArray& raw : splitLines(bytes)) {
        const QString line = decodeLine(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            if (line.startsWith(QStringLiteral("#EXTINF:"), Qt::CaseInsensitive)) {
                // Starting afresh keeps two #EXTINF lines in a row from mixing: the later one wins
                // whole, even if it lacks a title or duration.
                pending = RawEntry();
                havePending = true;
                // 8 is the length of "#EXTINF:". From "#EXTINF:215.5 a="b",Band - Tune" the head
                // is "215.5 a="b"", its first word gives 215500 ms, and the text after the comma
                // goes to splitDisplay.
                const QString rest = line.mid(8);
                const qsizetype comma = rest.indexOf(QLatin1Char(','));
                // The duration may be followed by attributes (key="value") before the comma.
                const QString head = comma >= 0 ? rest.left(comma) : rest;
                bool ok = false;
                const double seconds = head.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
                // The usual -1 for an unknown length fails here and leaves 0. The upper bound
                // keeps the product far inside qint64, and a NaN fails the comparisons.
                if (ok && seconds > 0 && seconds < 1e7)
                    pending.durationMs = qint64(seconds * 1000);
                if (comma >= 0)
                    splitDisplay(rest.mid(comma + 1), pending);
            }
            // Other directives leave pending alone, so one standing between #EXTINF and its path
            // does not lose the title.
            continue;
        }
        RawEntry entry = havePending ? pending : RawEntry();
        entry.location = line;
        entry.locationBytes = raw.trimmed();
        out.append(entry);
        // Without this, a following path that has no #EXTINF of its own would inherit the previous
        // title and duration.
        havePending = false;
    }
    return out;
}

// The keys of one entry share a number and may come in any order, so they are gathered by number
// first. A repeated key overwrites the earlier value.
QList<RawEntry> parsePls(const QByteArray& bytes) {
    // Nine digits at most keep the number within range for toLongLong. The anchors leave out keys
    // such as NumberOfEntries and Version.
    static const QRegularExpression key(QStringLiteral("^(file|title|length)(\\d{1,9})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QMap<qint64, RawEntry> byNumber;
    for (const QByteArray& raw : splitLines(bytes)) {
        const QString line = decodeLine(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips section headers, other lines without "=" and lines with an empty key. The first
        // "=" splits the line, so a value may hold more of them.
        if (eq <= 0)
            continue;
        const auto m = key.match(line.left(eq).trimmed());
        if (!m.hasMatch())
            continue;
        const qint64 number = m.captured(2).toLongLong();
        // Numbers already seen can still be completed after the limit; only new ones are ignored.
        // The limit lies above kMaxEntries so that parse() still meets the surplus entries and
        // reports them as tooMany.
        if (!byNumber.contains(number) && byNumber.size() > PlaylistFiles::kMaxEntries * 2)
            continue; // a file of endless numbered keys is not read to its end
        RawEntry& entry = byNumber[number];
        const QString name = m.captured(1).toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (name == QLatin1String("file")) {
            entry.location = value;
            // "=" is a single byte in both encodings, so the cut in the bytes falls at the same
            // place as the one in the decoded line.
            entry.locationBytes = raw.mid(raw.indexOf('=') + 1).trimmed();
        } else if (name == QLatin1String("title")) {
            splitDisplay(value, entry);
        } else {
            bool ok = false;
            const qint64 seconds = value.toLongLong(&ok);
            if (ok && seconds > 0 && seconds < 10000000)
                entry.durationMs = seconds * 1000;
        }
    }
    QList<RawEntry> out;
    // QMap iterates by ascending number, so File2 comes before File10 wherever they stand in the
    // file, and gaps in the numbering do no harm.
    for (const RawEntry& e : byNumber) {
        if (!e.location.isEmpty())
            out.append(e);
    }
    return out;
}

QList<RawEntry> parseXspf(const QByteArray& bytes, int& skipped) {
    pugi::xml_document doc;
    // The default options expand no external entities and fetch nothing.
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) {
        ++skipped; // an unreadable document counts as one entry left out
        return {};
    }
    // A missing child gives a null node whose value is an empty string, so absent elements need no
    // check. Trimming removes the indentation around the text.
    auto text = [](const pugi::xml_node& node, const char* name) {
        return QString::fromUtf8(node.child(name).child_value()).trimmed();
    };
    QList<RawEntry> out;
    // Missing parent elements also give null nodes: a well-formed document without a track list
    // yields no entries and no refusal.
    for (const pugi::xml_node& track : doc.child("playlist").child("trackList").children("track")) {
        RawEntry entry;
        entry.location = text(track, "location");
        entry.title = text(track, "title");
        entry.artist = text(track, "creator");
        bool ok = false;
        // XSPF durations are already in milliseconds, so they are not multiplied as in the other
        // two formats.
        const qint64 ms = text(track, "duration").toLongLong(&ok);
        if (ok && ms > 0)
            entry.durationMs = ms;
        // A track without a location is kept here so that parse() counts it as unreadable.
        out.append(entry);
    }
    return out;
}

// The dot must belong to the last path component: in "/music/v1.2/track" a slash follows the last
// dot, so there is no extension. The text looked up is in lower case and includes the dot.
bool hasAudioExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    return LocalMusicService::audioExtensions().contains(path.mid(dot).toLower());
}

// Accepts "C:\", "C:/" and network paths that start with two backslashes. "C:song.mp3" does not
// count, as it depends on a current folder.
bool isWindowsAbsolute(const QString& location) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(location).hasMatch() || location.startsWith(QStringLiteral("\\\\"));
}

/// Percent-escapes are the bytes of a file's name, in whatever encoding it was made: they are kept as
/// bytes, as the scanner keeps the names it reads from the disk.
QString decodeEscapedPath(const QString& escaped) {
    return native_path::decode(QByteArray::fromPercentEncoding(escaped.toUtf8()));
}

// The added slash keeps "/home/me2/a" from counting as inside "/home/me". Both arguments must
// already be cleaned, since this compares text only. The root is a case of its own because adding
// a slash to it would give "//".
bool isInside(const QString& path, const QString& folder) {
    return !folder.isEmpty() && (folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/')));
}

/// The local path an entry names, or why the entry is not a local location we accept.
std::variant<QString, ImportRefusal> localPathOf(const QString& location, const QString& baseFolder,
                                                 const QString& homeFolder, bool isXspf) {
    if (location.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(location);
        if (!url.isValid() || !url.isLocalFile())
            return ImportRefusal::address;
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
            return ImportRefusal::address;
        // The path is taken still encoded so that decodeEscapedPath gets the original bytes; a
        // path decoded by QUrl would be read as UTF-8. Cleaning gives it the form of the keys in
        // parse()'s library index.
        return QDir::cleanPath(decodeEscapedPath(url.path(QUrl::FullyEncoded)));
    }
    // Windows paths stay as written: they play on Windows, and are found by path there.
    if (isWindowsAbsolute(location))
        return location;
    // This has to come after the Windows check, because the drive letter in "C:\a.mp3" also looks
    // like a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(location).hasMatch())
        return ImportRefusal::address; // another scheme: nothing we play from a playlist file
    QString path = location;
    if (isXspf)
        path = decodeEscapedPath(path); // XSPF locations are URIs
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // Relative to the playlist's folder. It may climb out of it into the rest of the user's home (a
    // folder of playlists beside the music folder is common), never above: a shared playlist must not
    // reach into the rest of the disk.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = QDir::cleanPath(baseFolder);
    // Cleaning resolves the ".." steps before the folder check, which would otherwise see just the
    // harmless beginning. From "/home/me/lists", "../music/a.mp3" becomes "/home/me/music/a.mp3"
    // and is accepted through the home folder, while "../../../etc/a.mp3" becomes "/etc/a.mp3" and
    // is refused.
    const QString resolved = QDir::cleanPath(base + QLatin1Char('/') + path);
    if (!isInside(resolved, base) && !isInside(resolved, homeFolder))
        return ImportRefusal::outsideHome;
    return resolved;
}

// Asks with the native bytes of the name, so names that are not UTF-8 can be found. A folder
// counts as existing, and a failed stat for any cause counts as absent.
bool existsOnDisk(const QString& path) {
    struct stat st {};
    return ::stat(native_path::encode(path).constData(), &st) == 0;
}

void refuse(PlaylistImport& result, ImportRefusal reason) {
    ++result.skipped;
    if (!result.reasons.contains(reason))
        result.reasons.append(reason);
}

// An empty text passes, so the caller tests for that itself. The length limit counts UTF-16 units,
// not bytes.
bool readable(const QString& location) {
    if (location.size() > 4096)
        return false;
    for (const QChar c : location) {
        // The test runs per UTF-16 unit. Surrogates have a category of their own and pass, so
        // emoji in file names are accepted.
        if ((c.category() == QChar::Other_Control && c != QLatin1Char('\t')) ||
            c == QChar::ReplacementCharacter || c.category() == QChar::Other_NotAssigned)
            return false;
    }
    return true;
}

} // namespace

QStringList PlaylistFiles::importExtensions() {
    return {QStringLiteral("m3u"), QStringLiteral("m3u8"), QStringLiteral("pls"), QStringLiteral("xspf")};
}

QByteArray PlaylistFiles::exportM3u8(const Playlist& playlist) {
    QByteArray out = "#EXTM3U\n";
    for (const Song& song : playlist.songs) {
        // Rounds to the nearest second: 215499 ms gives 215 and 215500 ms gives 216. Durations
        // below half a second give 0, which the import reads as unknown, just like -1.
        const qint64 seconds = song.duration > 0 ? (song.duration + 500) / 1000 : -1;
        // One line per field: a line break inside a title would start a new entry.
        auto oneLine = [](QString text) {
            // A line feed becomes a space and a carriage return vanishes, so a Windows line break
            // leaves one space.
            return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        };
        const QString display =
            song.artist.isEmpty() ? song.title : song.artist + QStringLiteral(" - ") + song.title;
        out += "#EXTINF:" + QByteArray::number(seconds) + ',' + oneLine(display).toUtf8() + '\n';
        const QString location = song.sourceKind == SongSourceKind::local ? song.data : song.playbackUri();
        out += oneLine(location).toUtf8() + '\n';
    }
    return out;
}

QString PlaylistFiles::exportFileName(const QString& playlistName) {
    QString name = playlistName.trimmed();
    // "Rock/Pop: 1?" becomes "Rock_Pop_ 1_.m3u8".
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1F]"));
    name.replace(bad, QStringLiteral("_"));
    // A leading dot would hide the file on Unix. A name made of dots alone ends up empty here,
    // which is why the fallback name comes afterwards.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("playlist");
    return name.left(120) + QStringLiteral(".m3u8");
}

// The extension picks the parser, and then each raw entry passes the same checks in order: limit,
// readable text, web address, local path, audio extension, library match. An entry ends as exactly
// one song or one refusal, so songs and skipped together account for the entries the parser
// returned.
PlaylistImport PlaylistFiles::parse(const QByteArray& bytes, const QString& filePath,
                                    const QList<Song>& library, const QString& homeFolder) {
    PlaylistImport result;
    // isInside compares text, so the home folder needs the same cleaned form as the resolved
    // paths.
    const QString home = QDir::cleanPath(homeFolder.isEmpty() ? QDir::homePath() : homeFolder);
    const QFileInfo info(filePath);
    // Only the last suffix is cut: "my.mix.m3u8" gives the name "my.mix" and the extension "m3u8".
    result.name = info.completeBaseName();
    const QString extension = info.suffix().toLower();
    const bool isXspf = extension == QLatin1String("xspf");

    QList<RawEntry> entries;
    if (isXspf) {
        int unreadable = 0;
        entries = parseXspf(bytes, unreadable);
        if (unreadable > 0)
            refuse(result, ImportRefusal::unreadable);
    } else if (extension == QLatin1String("pls"))
        entries = parsePls(bytes);
    else
        entries = parseM3u(bytes);

    QHash<QString, qsizetype> byPath;
    byPath.reserve(library.size());
    // Maps cleaned paths to positions in the library. When two local songs share a path, the later
    // one replaces the earlier.
    for (qsizetype i = 0; i < library.size(); ++i) {
        if (library[i].sourceKind == SongSourceKind::local)
            byPath.insert(QDir::cleanPath(library[i].data), i);
    }

    for (const RawEntry& entry : entries) {
        const QString location = entry.location.trimmed();
        // The limit counts accepted songs, so refused entries do not use it up. The loop goes on
        // past it so that the surplus is counted in skipped.
        if (result.songs.size() >= kMaxEntries) {
            refuse(result, ImportRefusal::tooMany);
            continue;
        }
        if (location.isEmpty() || !readable(location)) {
            refuse(result, ImportRefusal::unreadable);
            continue;
        }
        // Web addresses must be taken out here, because localPathOf refuses them like other
        // schemes.
        if (location.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
            location.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
            const QUrl url(location, QUrl::StrictMode);
            if (!url.isValid() || url.host().isEmpty()) {
                refuse(result, ImportRefusal::address);
                continue;
            }
            const QString title = entry.title.isEmpty() ? url.host() : entry.title;
            result.songs.append(Song{.id = Song::remoteIdFor(QStringLiteral("radio:") + location),
                                     .title = title,
                                     .artist = entry.artist,
                                     .duration = entry.durationMs,
                                     .data = location,
                                     .uri = location,
                                     .sourceKind = SongSourceKind::radio});
            continue;
        }
        const auto resolved = localPathOf(location, info.absolutePath(), home, isXspf);
        if (const auto* reason = std::get_if<ImportRefusal>(&resolved)) {
            refuse(result, *reason);
            continue;
        }
        QString path = std::get<QString>(resolved);
        // A line that is not UTF-8 was read as Latin-1; its bytes as they stand may be the real name.
        if (!entry.locationBytes.isEmpty() && !isXspf) {
            // Gives the line a second reading by its bytes. Both readings normally agree for UTF-8
            // lines, and nothing more is done.
            const QString asBytes = native_path::decode(entry.locationBytes);
            if (asBytes != location) {
                const auto native = localPathOf(asBytes, info.absolutePath(), home, false);
                // The reading by bytes wins if the library has it, or if the library lacks the
                // decoded path and the file exists on disk. It went through localPathOf too, so a
                // refused reading leaves the first path in place.
                if (const auto* p = std::get_if<QString>(&native);
                    p && (byPath.contains(*p) || (!byPath.contains(path) && existsOnDisk(*p))))
                    path = *p;
            }
        }
        // The first check saw "%0A" as three plain characters; by now it has become a line feed.
        if (!readable(path)) { // escapes may stand for control bytes
            refuse(result, ImportRefusal::unreadable);
            continue;
        }
        if (!hasAudioExtension(path)) {
            refuse(result, ImportRefusal::notAudio);
            continue;
        }
        // A match takes the library's song whole, so the title, artist and duration in the
        // playlist file are ignored.
        if (const auto found = byPath.constFind(path); found != byPath.constEnd()) {
            result.songs.append(library[*found]);
            continue;
        }
        Song song = LocalMusicService::_songFromFile(path);
        if (!entry.title.isEmpty())
            song.title = entry.title;
        if (!entry.artist.isEmpty())
            song.artist = entry.artist;
        // Zero, meaning unknown, when the playlist gave no length.
        song.duration = entry.durationMs;
        result.songs.append(song);
    }
    return result;
}

PlaylistImport PlaylistFiles::importFile(const QString& filePath, const QList<Song>& library) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    if (file.size() > kMaxFileBytes)
        throw std::runtime_error("the file is larger than a playlist can be");
    // Asks for one byte more than allowed: a file of exactly the limit passes, while one that grew
    // after the size check, or whose size is not known beforehand, is still caught. At most
    // 16777217 bytes are held.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        throw std::runtime_error("the file is larger than a playlist can be");
    return parse(bytes, filePath, library);
}
