// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/tag_service.h"

#include "platform/native_path.h"
#include "platform/platform.h"
#include "services/local_music_paths.h"
#include "services/local_music_service.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Results go back to the UI thread in batches of this many files, or sooner when reading is slow.
constexpr int kBatchFiles = 64;
constexpr int kBatchMs = 150;
/// Views are told about new tags at most this often: each notice makes every open list re-apply them.
constexpr int kNotifyMs = 400;
/// The worker's nice value (0 is normal, 19 the lowest priority).
constexpr int kWorkerNice = 10;
/// Pictures with more pixels than this are not decoded (a cover is about a megapixel).
constexpr qint64 kMaxPicturePixels = 25'000'000;

/// Nothing but white space (what trimming would leave empty), without making a trimmed copy.
bool blank(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

/// Sets @p field to @p value, keeping the text it holds when that is equal already: a song that goes
/// through again with the same tags then shares its texts instead of holding fresh copies.
void assignText(QString& field, QStringView value) {
    if (field != value)
        field = value.toString();
}

/// Puts @p tags on @p song. Blank tags fall back to the values the path gives (as a song made from the
/// path alone has them), so that a tag removed from a file is removed from its song too.
void putTags(Song& song, const AudioTags& tags) {
    if (blank(tags.title))
        assignText(song.title, local_music::titleViewOf(local_music::baseNameOf(song.data)));
    else
        song.title = tags.title;
    song.artist = blank(tags.artist) ? local_music::kUnknownTag : tags.artist;
    if (blank(tags.album)) {
        const QStringView folder = local_music::folderNameViewOf(song.data);
        if (!song.album)
            song.album = folder.toString();
        else
            assignText(*song.album, folder);
    } else {
        song.album = tags.album;
    }
    song.duration = tags.durationMs > 0 ? tags.durationMs : 0;
}

/// A file of at most @p cap bytes, read whole; empty when larger or unreadable.
QByteArray readSmallFile(const QByteArray& native, qint64 cap) {
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= cap) {
        out.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        out.truncate(got);
    }
    ::close(fd);
    return out;
}

/// The picture file beside the files of @p directory: "cover.jpg", else "folder.jpg", else
/// "front.png", in any letter case.
QByteArray sidecarPicture(const QString& directory) {
    static const char* const names[] = {"cover.jpg", "folder.jpg", "front.png"};
    const QByteArray native = native_path::encode(directory);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return {};
    QByteArray found[3];
    while (const dirent* entry = ::readdir(dir)) {
        for (int i = 0; i < 3; ++i) {
            if (found[i].isEmpty() && ::strcasecmp(entry->d_name, names[i]) == 0)
                found[i] = entry->d_name;
        }
    }
    ::closedir(dir);
    for (const QByteArray& name : found) {
        if (!name.isEmpty())
            return readSmallFile(native + '/' + name, TagReader::maxPictureBytes);
    }
    return {};
}

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

/// Decodes @p picture at most @p side pixels on its longer side; a null image when it is not a picture
/// or is too large to decode safely.
QImage decodeScaled(QByteArray picture, int side) {
    QBuffer buffer(&picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty() ||
        qint64(size.width()) * size.height() > kMaxPicturePixels)
        return {};
    if (size.width() > side || size.height() > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

bool saveJpeg(const QImage& image, const QString& path) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "JPG", 88) && file.commit();
}

/// Stores the two sizes of @p picture in the artwork cache unless they are there already; the key, or
/// empty when it is not a picture. @p written collects the files made.
QString storeCover(const QByteArray& picture, const QString& coverDir, QStringList& written) {
    if (picture.isEmpty())
        return {};
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex().left(24));
    const QString large = TagService::coverPathIn(coverDir, key, TagService::largeCover);
    const QString small = TagService::coverPathIn(coverDir, key, TagService::smallCover);
    if (QFileInfo::exists(large) && QFileInfo::exists(small))
        return key;
    const QImage image = decodeScaled(picture, TagService::largeCover);
    if (image.isNull())
        return {};
    QDir().mkpath(QFileInfo(large).path());
    const QImage thumb = image.scaled(TagService::smallCover, TagService::smallCover, Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation);
    if (!saveJpeg(image, large) || !saveJpeg(thumb, small))
        return {};
    written << large << small;
    return key;
}

} // namespace

TagService& TagService::instance() {
    static TagService* s = new TagService();
    return *s;
}

TagService::TagService() {
    // One thread: tags are read one file after another, and the UI thread never waits for it.
    _worker.setMaxThreadCount(1);
    _worker.setExpiryTimeout(-1);
    _flushTimer.setSingleShot(true);
    _flushTimer.setInterval(kNotifyMs);
    connect(&_flushTimer, &QTimer::timeout, this, &TagService::_flush);
    // A read still running when the application object goes would post to a dead event loop: it is
    // stopped at its next file and waited for.
    qAddPostRoutine([] {
        TagService& self = instance();
        self._stop = true;
        self._worker.waitForDone();
    });
}

QString TagService::coverDirectory() {
    return Platform::instance().paths().cacheDirectory() + QStringLiteral("/artwork_cache");
}

QString TagService::coverPathIn(const QString& directory, const QString& key, int size) {
    return directory + QStringLiteral("/cover-%1-%2.jpg").arg(key).arg(size);
}

void TagService::preload() {
    if (_loaded || _preloaded.valid())
        return;
    auto promise = std::make_shared<std::promise<QHash<QString, CachedTags>>>();
    _preloaded = promise->get_future().share();
    // Queued ahead of any read job on the one worker thread, so reads never race the load.
    _worker.start([promise, file = TagCache::defaultFilePath()] {
        TagCache cache(file);
        promise->set_value(cache.loadAll());
    });
}

void TagService::_ensureLoaded() {
    if (_loaded)
        return;
    _loaded = true;
    if (_preloaded.valid()) {
        // Usually long done: the load started with the app, the scan took longer.
        _known = _preloaded.get();
        _preloaded = {};
        return;
    }
    TagCache cache(TagCache::defaultFilePath());
    _known = cache.loadAll();
}

void TagService::applyToScan(QList<Song>& songs) {
    _ensureLoaded();
    QList<Check> checks;
    checks.reserve(songs.size());
    _pathById.reserve(_pathById.size() + songs.size());
    _inFlight.reserve(_inFlight.size() + songs.size());
    for (Song& song : songs) {
        _pathById.insert(song.id, song.data);
        std::optional<FileStamp> stamp;
        const auto it = _known.constFind(song.data);
        if (it != _known.constEnd()) {
            if (song.sourceKind == SongSourceKind::local)
                putTags(song, it->tags);
            stamp = it->stamp;
        }
        const qsizetype before = _inFlight.size();
        _inFlight.insert(song.data);
        if (_inFlight.size() != before)
            checks.append({song.data, stamp});
    }
    if (!checks.isEmpty())
        _startJob(std::move(checks));
}

void TagService::requestTags(const QList<Song>& songs) {
    _ensureLoaded();
    QList<Song> unread;
    for (const Song& song : songs) {
        if (song.sourceKind != SongSourceKind::local || song.data.isEmpty())
            continue;
        // Known from an earlier run but not scanned in this one: its cover is found by id all the same.
        _pathById.insert(song.id, song.data);
        if (!_known.contains(song.data) && !_inFlight.contains(song.data))
            unread.append(song);
    }
    if (!unread.isEmpty())
        applyToScan(unread);
}

Song TagService::applied(const Song& song) const {
    if (song.sourceKind != SongSourceKind::local)
        return song;
    const auto it = _known.constFind(song.data);
    if (it == _known.constEnd())
        return song;
    Song out = song;
    putTags(out, it->tags);
    return out;
}

QList<Song> TagService::applied(const QList<Song>& songs) const {
    QList<Song> out = songs;
    apply(out);
    return out;
}

void TagService::applyArrivedSince(QList<Song>& songs, uint64_t since) const {
    if (since == _arrivals)
        return;
    if (since < _logStart) {
        apply(songs); // what arrived since then is no longer listed
        return;
    }
    QSet<QString> arrived;
    for (qsizetype i = _arrivalStarts[size_t(since - _logStart)]; i < _arrivedPaths.size(); ++i)
        arrived.insert(_arrivedPaths[i]);
    for (Song& song : songs) {
        if (song.sourceKind != SongSourceKind::local || !arrived.contains(song.data))
            continue;
        const auto it = _known.constFind(song.data);
        if (it != _known.constEnd())
            putTags(song, it->tags);
    }
}

void TagService::_forgetArrivals() {
    _arrivedPaths.clear();
    _arrivalStarts.clear();
    _logStart = _arrivals;
}

void TagService::apply(QList<Song>& songs) const {
    if (_known.isEmpty())
        return;
    for (Song& song : songs) {
        if (song.sourceKind != SongSourceKind::local)
            continue;
        const auto it = _known.constFind(song.data);
        if (it != _known.constEnd())
            putTags(song, it->tags);
    }
}

std::pair<int, int> TagService::discAndTrack(const Song& song) const {
    if (song.sourceKind != SongSourceKind::local)
        return {0, 0};
    const auto it = _known.constFind(song.data);
    if (it == _known.constEnd())
        return {0, 0};
    return {it->tags.disc, it->tags.track};
}

std::optional<QString> TagService::coverFile(int64_t songId, int pixels) {
    const auto path = _pathById.constFind(songId);
    if (path == _pathById.constEnd())
        return std::nullopt;
    const auto it = _known.find(*path);
    if (it == _known.end() || it->coverKey.isEmpty())
        return std::nullopt;
    const QString file =
        coverPathIn(coverDirectory(), it->coverKey, pixels <= smallCover ? smallCover : largeCover);
    if (!QFileInfo::exists(file)) {
        // Evicted from the artwork cache: the next scan reads the file again and stores it anew.
        it->stamp = FileStamp{};
        return std::nullopt;
    }
    return file;
}

void TagService::_startJob(QList<Check> checks) {
    if (_jobsRunning == 0) {
        _readTotal = 0;
        _readDone = 0;
        _readsInPass = 0;
    }
    ++_jobsRunning;
    _readTotal += int(checks.size());
    Q_EMIT progressChanged();
    const QString cacheFile = TagCache::defaultFilePath();
    const QString coverDir = coverDirectory();
    RequestTicket ticket = _jobs.current();
    _worker.start(
        [checks = std::move(checks), cacheFile, coverDir, ticket = std::move(ticket), this]() mutable {
            _runJob(std::move(checks), cacheFile, coverDir, this, std::move(ticket));
        });
}

void TagService::_runJob(QList<Check> checks, QString cacheFile, QString coverDir, TagService* self,
                         RequestTicket ticket) {
    // Reading tags is background work: below the interface thread, so that a first read of a large
    // library does not slow scrolling or the next scan. On Linux the nice value is per thread; raising
    // it needs no privilege, and it only matters while both want the same core.
    static thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), kWorkerNice);
    }
    TagCache cache(cacheFile);
    QHash<QString, QString> sidecarKeys; // directory → key of its picture file
    QList<Result> batch;
    QStringList written;
    int checked = 0;
    int read = 0;
    QElapsedTimer sinceSend;
    sinceSend.start();

    const auto send = [&](bool last) {
        if (!batch.isEmpty()) {
            QList<QPair<QString, CachedTags>> rows;
            rows.reserve(batch.size());
            for (const Result& r : std::as_const(batch))
                rows.append({r.path, r.row});
            cache.store(rows);
        }
        QMetaObject::invokeMethod(
            self,
            [self, batch, checked, read, written, ticket, last] {
                if (!written.isEmpty() && ticket)
                    Q_EMIT self->coversStored(written);
                self->_onResults(batch, checked, read, ticket);
                if (last)
                    self->_onJobDone(ticket);
            },
            Qt::QueuedConnection);
        batch.clear();
        written.clear();
        checked = 0;
        read = 0;
        sinceSend.restart();
    };

    for (const Check& check : std::as_const(checks)) {
        if (self->_stop.load())
            return;
        ++checked;
        const std::optional<FileStamp> stamp = FileStamp::of(check.path);
        if (stamp && check.known != stamp) {
            ++read;
            Result result{check.path, {}};
            result.row.stamp = *stamp;
            if (std::optional<AudioTags> tags = TagReader::read(check.path)) {
                QByteArray picture = std::move(tags->picture);
                tags->picture.clear();
                result.row.tags = std::move(*tags);
                result.row.coverKey = storeCover(picture, coverDir, written);
            }
            if (result.row.coverKey.isEmpty()) {
                const QString directory = parentOf(check.path);
                auto it = sidecarKeys.constFind(directory);
                if (it == sidecarKeys.constEnd())
                    it = sidecarKeys.insert(directory,
                                            storeCover(sidecarPicture(directory), coverDir, written));
                result.row.coverKey = *it;
            }
            batch.append(std::move(result));
        }
        if (batch.size() >= kBatchFiles || (read > 0 && sinceSend.elapsed() >= kBatchMs))
            send(false);
    }
    send(true);
}

void TagService::_onResults(const QList<Result>& results, int checked, int read,
                            const RequestTicket& ticket) {
    if (!ticket)
        return;
    if (!results.isEmpty()) {
        ++_arrivals;
        _arrivalStarts.push_back(_arrivedPaths.size());
    }
    for (const Result& r : results) {
        _known.insert(r.path, r.row);
        _inFlight.remove(r.path);
        _arrivedPaths.append(r.path);
    }
    _readDone += checked;
    _readsInPass += read;
    Q_EMIT progressChanged();
    if (!results.isEmpty()) {
        _dirty = true;
        if (!_flushTimer.isActive())
            _flushTimer.start();
    }
}

void TagService::_onJobDone(const RequestTicket& ticket) {
    if (!ticket)
        return;
    if (--_jobsRunning > 0)
        return;
    _inFlight.clear();
    _forgetArrivals();
    _flush();
    _readTotal = 0;
    _readDone = 0;
    _readsInPass = 0;
    Q_EMIT progressChanged();
    Q_EMIT idle();
}

void TagService::_flush() {
    _flushTimer.stop();
    if (!_dirty)
        return;
    _dirty = false;
    ++_revision;
    Q_EMIT tagsChanged();
}

void TagService::resetForTest() {
    _stop = true;
    _worker.waitForDone();
    _stop = false;
    _jobs.supersede();
    _loaded = false;
    _preloaded = {};
    _known.clear();
    _pathById.clear();
    _inFlight.clear();
    _forgetArrivals();
    _jobsRunning = 0;
    _readTotal = _readDone = _readsInPass = 0;
    _dirty = false;
    _flushTimer.stop();
}
