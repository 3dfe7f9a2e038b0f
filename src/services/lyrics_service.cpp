// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/lyrics_service.h"

#include "platform/app_settings.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "services/tag_reader.h"

#include <QStringDecoder>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Owns one open file descriptor.
class Fd {
public:
    explicit Fd(int fd) : _fd(fd) {}
    ~Fd() {
        if (_fd >= 0)
            ::close(_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }

private:
    int _fd;
};

bool isWindowsPath(const QString& path) {
    return path.contains(u'\\') ||
           (path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 0x80);
}

/// The local path a song's data names, or none when it is not a local file (a stream address, a
/// relative name that would resolve against whatever folder the player was started in).
std::optional<QString> localPathOf(const QString& data) {
    if (data.startsWith(QLatin1String("file://"))) {
        const QUrl url(data);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        return native_path::decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8()));
    }
    if (data.startsWith(u'/') || isWindowsPath(data))
        return data;
    return std::nullopt;
}

QStringList suffixesFor(LyricsLanguage language) {
    switch (language) {
    case LyricsLanguage::original:
        return {QString()};
    case LyricsLanguage::english:
        return {QStringLiteral(".en"), QStringLiteral(".english")};
    case LyricsLanguage::romanized:
        return {QStringLiteral(".rom"), QStringLiteral(".romanized")};
    }
    return {};
}

bool makeDirs(const QByteArray& dir) {
    for (qsizetype i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            const QByteArray part = dir.left(i);
            if (::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

/// Writes @p bytes to @p path whole: into a fresh file beside it, flushed to disk, then renamed over
/// it, so a reader never sees half a file and two writers leave one whole text.
void writeWholeFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = native_path::encode(path);
    const qsizetype slash = target.lastIndexOf('/');
    if (slash > 0 && !makeDirs(target.left(slash)))
        throw LyricsFileSystemException(QStringLiteral("cannot create the folder of ") + path +
                                        QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    QByteArray temp = target + ".XXXXXX";
    const Fd fd(::mkstemp(temp.data()));
    if (!fd.valid())
        throw LyricsFileSystemException(QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                                        QString::fromLocal8Bit(std::strerror(errno)));
    qsizetype written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += n;
    }
    const int savedErrno = errno;
    ok = ok && ::fchmod(fd.get(), 0644) == 0 && ::fsync(fd.get()) == 0 &&
         ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        throw LyricsFileSystemException(
            QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
            QString::fromLocal8Bit(std::strerror(savedErrno ? savedErrno : errno)));
    }
}

bool isAsciiDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

/// A time tag "[m:ss]", "[mm:ss.f]" ... "[mmm:ss,fff]": one to three digits of minutes, one or two of
/// seconds, an optional fraction of one to three digits after a point or a comma. Digits are ASCII.
/// Answers the tag's time in milliseconds and where it ends, when the text at @p start is one.
std::optional<std::pair<int64_t, qsizetype>> timeTagAt(QStringView s, qsizetype start) {
    const qsizetype n = s.size();
    qsizetype i = start + 1;
    auto digits = [&](int max, int64_t& value) {
        int count = 0;
        while (i < n && isAsciiDigit(s[i]) && count <= max) {
            value = value * 10 + (s[i].unicode() - '0');
            ++i;
            ++count;
        }
        return count;
    };
    int64_t minutes = 0, seconds = 0, fraction = 0;
    const int minuteDigits = digits(3, minutes);
    if (minuteDigits < 1 || minuteDigits > 3 || i >= n || s[i] != u':')
        return std::nullopt;
    ++i;
    const int secondDigits = digits(2, seconds);
    if (secondDigits < 1 || secondDigits > 2 || i >= n)
        return std::nullopt;
    int64_t fractionMs = 0;
    if (s[i] == u'.' || s[i] == u',') {
        ++i;
        const int fractionDigits = digits(3, fraction);
        if (fractionDigits < 1 || fractionDigits > 3 || i >= n)
            return std::nullopt;
        fractionMs = fractionDigits == 1 ? fraction * 100 : fractionDigits == 2 ? fraction * 10 : fraction;
    }
    if (s[i] != u']')
        return std::nullopt;
    // With at most three fraction digits the time is a whole number of milliseconds: no rounding.
    return std::make_pair(minutes * 60000 + seconds * 1000 + fractionMs, i + 1);
}

} // namespace

LyricsService& LyricsService::instance() {
    static LyricsService* s = new LyricsService();
    return *s;
}

QList<TimedLyricLine> LyricsService::parseLrc(const QString& text) {
    QList<TimedLyricLine> lines;
    QList<int64_t> times;
    const QStringView all(text);
    qsizetype lineStart = 0;
    while (lineStart <= all.size() && lines.size() < kMaxLines) {
        qsizetype lineEnd = all.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = all.size();
        QStringView line = all.mid(lineStart, lineEnd - lineStart);
        if (line.endsWith(u'\r'))
            line.chop(1);
        lineStart = lineEnd + 1;

        times.clear();
        QString words;
        qsizetype copiedUpTo = 0;
        for (qsizetype i = line.indexOf(u'['); i >= 0 && i < line.size(); i = line.indexOf(u'[', i)) {
            const auto tag = timeTagAt(line, i);
            if (!tag) {
                ++i;
                continue;
            }
            times.append(tag->first);
            words += line.mid(copiedUpTo, i - copiedUpTo);
            i = copiedUpTo = tag->second;
        }
        if (times.isEmpty())
            continue;
        words += line.mid(copiedUpTo);
        const QString trimmed = words.trimmed();
        if (trimmed.isEmpty())
            continue;
        for (int64_t ms : std::as_const(times)) {
            if (lines.size() >= kMaxLines)
                break;
            lines.append(TimedLyricLine{std::chrono::milliseconds(ms), trimmed});
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TimedLyricLine& a, const TimedLyricLine& b) { return a.time < b.time; });
    return lines;
}

std::optional<QString> LyricsService::_readText(const QString& path) {
    const QByteArray native = native_path::encode(path);
    if (native.isEmpty())
        return std::nullopt;
    // Non-blocking, so that a pipe or a device named like a lyrics file cannot hold the player.
    const Fd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QByteArray bytes(qsizetype(std::min<qint64>(st.st_size, kMaxTextBytes) + 1), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    if (bytes.size() > kMaxTextBytes) {
        // Only whole lines: a cut in the middle of a character would make the text unreadable.
        const qsizetype lastLineEnd = bytes.lastIndexOf('\n', kMaxTextBytes - 1);
        bytes.truncate(lastLineEnd < 0 ? 0 : lastLineEnd + 1);
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QStringList LyricsService::_sidecarFiles(const Song& song, LyricsLanguage language) {
    if (song.data.isEmpty())
        return {};
    const std::optional<QString> path = localPathOf(song.data);
    if (!path)
        return {};
    const bool windows = isWindowsPath(*path);
    const QChar separator = windows ? u'\\' : u'/';
    const qsizetype slash = path->lastIndexOf(separator);
    const QString segment = path->mid(slash + 1);
    if (segment.isEmpty())
        return {};
    const qsizetype dot = segment.lastIndexOf(u'.');
    const QString base = dot > 0 ? segment.left(dot) : segment;
    const QString folder = slash >= 0 ? path->left(slash) : QString();
    // Windows file names ignore case; elsewhere both usual spellings of the ending are looked for.
    const QStringList endings = windows ? QStringList{QStringLiteral(".lrc")}
                                        : QStringList{QStringLiteral(".lrc"), QStringLiteral(".LRC")};
    QStringList files;
    for (const QString& suffix : suffixesFor(language)) {
        for (const QString& ending : endings)
            files.append(folder + separator + base + suffix + ending);
    }
    return files;
}

std::optional<QString> LyricsService::_readFirstExisting(const QStringList& files) {
    for (const QString& file : files) {
        if (std::optional<QString> text = _readText(file))
            return text;
    }
    return std::nullopt;
}

QString LyricsService::_cacheFile(const Song& song, LyricsLanguage language) {
    return Platform::instance().paths().cacheDirectory() + QStringLiteral("/lyrics/") +
           QString::number(song.id) + u'_' + lyricsLanguageName(language) + QStringLiteral(".lrc");
}

QCoro::Task<> LyricsService::cacheLyrics(LyricsLanguage language, QString lrc, Song song) {
    writeWholeFile(_cacheFile(song, language), lrc.toUtf8());
    co_return;
}

QCoro::Task<LyricsService::LoadedLanguage> LyricsService::_loadLanguage(Song song, LyricsLanguage language) {
    LoadedLanguage result;
    // 1. A file beside the audio file wins, and refreshes the cache.
    if (const std::optional<QString> sidecar = _readFirstExisting(_sidecarFiles(song, language))) {
        try {
            co_await cacheLyrics(language, *sidecar, song);
        } catch (const LyricsFileSystemException&) {
        }
        result.lines = parseLrc(*sidecar);
        co_return result;
    }
    // 2. The file's own tags: synced words are used as they are; plain words wait in case a synced
    // source turns up.
    if (language == LyricsLanguage::original && embeddedLyricsReader) {
        const QString embedded = embeddedLyricsReader(song);
        result.lines = parseLrc(embedded);
        if (!result.lines.isEmpty())
            co_return result;
        result.plainText = embedded.trimmed();
    }
    // 3. The cache stands in for a sidecar that has gone and keeps what the lyrics service once gave.
    if (const std::optional<QString> cached = _readText(_cacheFile(song, language))) {
        result.lines = parseLrc(*cached);
        co_return result;
    }
    // 4. The lyrics service, for the original language only.
    if (language == LyricsLanguage::original) {
        LoadedLanguage online = co_await _fetchOnlineLyrics(song);
        if (!online.lines.isEmpty())
            co_return online;
        result.instrumental = online.instrumental;
        if (result.plainText.isEmpty())
            result.plainText = online.plainText;
    }
    co_return result;
}

std::optional<QString> LyricsService::_readOnlineAnswer(const QByteArray& body, LoadedLanguage& result) {
    const auto json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr,
                                            /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    if (const auto it = json.find("instrumental"); it != json.end() && it->is_boolean())
        result.instrumental = it->get<bool>();
    if (const auto it = json.find("plainLyrics"); it != json.end() && it->is_string())
        result.plainText = QString::fromStdString(it->get<std::string>()).trimmed();
    const auto synced = json.find("syncedLyrics");
    if (synced == json.end() || !synced->is_string() || synced->get_ref<const std::string&>().empty())
        return std::nullopt;
    return QString::fromStdString(synced->get<std::string>());
}

QCoro::Task<LyricsService::LoadedLanguage> LyricsService::_fetchOnlineLyrics(Song song) {
    LoadedLanguage result;
    try {
        const AppSettings& settings = AppSettings::instance();
        QString base = settings.value(QStringLiteral("lrclib_base_url"));
        while (base.endsWith(u'/'))
            base.chop(1);
        // Encoded as encodeURIComponent does: a space becomes %20, never "+".
        const QByteArray keep = "!*'()";
        const QByteArray address = base.toUtf8() +
                                   "/api/get?track_name=" + song.title.toUtf8().toPercentEncoding(keep) +
                                   "&artist_name=" + song.artist.toUtf8().toPercentEncoding(keep);
        HttpRequest request;
        request.url = QUrl::fromEncoded(address, QUrl::StrictMode);
        request.headers = {{"User-Agent", settings.value(QStringLiteral("lyrics_user_agent")).toUtf8()}};
        request.timeoutMs = timeoutMs;
        request.maxBodyBytes = kMaxTextBytes;
        const HttpResponse response = co_await Platform::instance().http().send(request);
        if (response.status != 200)
            co_return result;
        const std::optional<QString> lrc = _readOnlineAnswer(response.body, result);
        if (!lrc)
            co_return result;
        try {
            co_await cacheLyrics(LyricsLanguage::original, *lrc, song);
        } catch (const std::exception&) {
            // Lyrics that cannot be kept are still shown.
        }
        result.lines = parseLrc(*lrc);
    } catch (const std::exception&) {
        // No answer, a time-out, an answer too large: the song simply has no lyrics from here.
    }
    co_return result;
}

QCoro::Task<LyricsBundle> LyricsService::loadLyrics(Song song) {
    // Started together; only the original language may wait for the network.
    QCoro::Task<LoadedLanguage> original = _loadLanguage(song, LyricsLanguage::original);
    QCoro::Task<LoadedLanguage> english = _loadLanguage(song, LyricsLanguage::english);
    QCoro::Task<LoadedLanguage> romanized = _loadLanguage(song, LyricsLanguage::romanized);
    const LoadedLanguage englishLines = co_await std::move(english);
    const LoadedLanguage romanizedLines = co_await std::move(romanized);
    const LoadedLanguage originalLines = co_await std::move(original);
    QMap<LyricsLanguage, QList<TimedLyricLine>> lines;
    lines.insert(LyricsLanguage::original, originalLines.lines);
    lines.insert(LyricsLanguage::english, englishLines.lines);
    lines.insert(LyricsLanguage::romanized, romanizedLines.lines);
    // Plain words are offered only where nothing synced exists for the original language.
    const QString plain = originalLines.lines.isEmpty() ? originalLines.plainText : QString();
    LyricsBundle bundle(lines, plain, originalLines.instrumental);
    co_return bundle;
}

QString embeddedLyricsText(const Song& song) {
    // Only files on this machine carry tags we can open; synced frames become LRC lines so that they
    // take the same way as a sidecar file, and unsynchronised words stay plain.
    const std::optional<QString> path = localPathOf(song.data);
    if (!path || !path->startsWith(u'/'))
        return {};
    const TaggedLyrics lyrics = TagReader::readLyrics(*path);
    if (lyrics.synced.isEmpty())
        return lyrics.text;
    QString lrc;
    for (const TaggedLyricLine& line : lyrics.synced) {
        const qint64 ms = std::max<qint64>(0, line.timeMs);
        lrc += QStringLiteral("[%1:%2.%3]%4\n")
                   .arg(ms / 60000, 2, 10, QChar(u'0'))
                   .arg((ms / 1000) % 60, 2, 10, QChar(u'0'))
                   .arg((ms % 1000) / 10, 2, 10, QChar(u'0'))
                   .arg(line.text);
    }
    return lrc;
}
