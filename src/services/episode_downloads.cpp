// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/episode_downloads.h"

#include "platform/app_settings.h"
#include "platform/debug_log.h"
#include "platform/http_client.h"
#include "platform/path_provider.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/preferences_store.h"
#include "services/localization.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QUrl>

namespace {

// Stores podcast episodes as files for offline playing, within a size limit. The trimmed web
// address identifies an episode everywhere: it is the key in _jobs while a download runs, and its
// hash names the finished file, so no separate index is kept. download() streams the body into a
// QSaveFile and commits it only on success, which means that a file under its final name is a
// complete one. Changes of state and progress are announced through _bump(), and the end of a
// started download through finished().
const QString kSuffix = QStringLiteral(".episode");

QString translated(const QString& key, const QVariantMap& args = {}) {
    return Localization::instance().tr(key, args);
}

EpisodeDownloads::Outcome failure(const QString& key, const QVariantMap& args = {}) {
    return {false, translated(key, args)};
}

} // namespace

EpisodeDownloads& EpisodeDownloads::instance() {
    static EpisodeDownloads* self = new EpisodeDownloads();
    return *self;
}

QString EpisodeDownloads::folder() const {
    return Platform::instance().paths().applicationSupportDirectory() + QStringLiteral("/episodes");
}

// The hash turns an address of any length into a fixed name of 64 hex digits plus the suffix, free
// of characters a file system refuses. Changing the scheme would orphan the episodes already on
// disk.
QString EpisodeDownloads::fileNameFor(const QString& address) {
    return QString::fromLatin1(
               QCryptographicHash::hash(address.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex()) +
           kSuffix;
}

// Empty means the song cannot be downloaded: it is no podcast, or its address is not http or
// https. download() returns before adding such a song, so the empty string is never a key in _jobs
// and lookups with it find nothing.
QString EpisodeDownloads::_addressOf(const Song& song) {
    if (song.sourceKind != SongSourceKind::podcast)
        return {};
    const QString address = song.playbackUri().trimmed();
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return address;
}

std::optional<QString> EpisodeDownloads::localFileFor(const Song& song) const {
    const QString address = _addressOf(song);
    if (address.isEmpty())
        return std::nullopt;
    const QString path = folder() + QLatin1Char('/') + fileNameFor(address);
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return path;
}

// A running job is checked before the disk, as its file has no final name until the commit.
EpisodeDownloads::State EpisodeDownloads::stateOf(const Song& song) const {
    const QString address = _addressOf(song);
    if (address.isEmpty())
        return State::none;
    if (_jobs.contains(address))
        return State::downloading;
    return localFileFor(song) ? State::downloaded : State::none;
}

double EpisodeDownloads::progressOf(const Song& song) const {
    const auto it = _jobs.constFind(_addressOf(song));
    // -1 stands for no running download or a size not known yet, so callers must tell it apart
    // from 0.
    if (it == _jobs.constEnd() || it->total <= 0)
        return -1;
    return std::clamp(double(it->received) / double(it->total), 0.0, 1.0);
}

// Counts finished episodes only: the temporary names have a further ending after the suffix and do
// not match the pattern.
qint64 EpisodeDownloads::usedBytes() const {
    qint64 used = 0;
    const QDir dir(folder());
    for (const QFileInfo& info : dir.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files))
        used += info.size();
    return used;
}

qint64 EpisodeDownloads::limitBytes() const {
    qint64 mb = kDefaultLimitMb;
    try {
        mb = Platform::instance().preferences().getInt(pref_keys::episodeDownloadLimit).value_or(mb);
    } catch (...) {
        // The default limit holds.
    }
    // A negative setting counts as 0, which leaves no room for any download. The product is
    // computed in 64 bits: 2048 MB is 2,147,483,648 bytes, one more than a 32-bit int holds.
    return std::max<qint64>(mb, 0) * 1024 * 1024;
}

void EpisodeDownloads::_bump() {
    ++_revision;
    Q_EMIT changed();
}

// The pattern needs a dot after the suffix, as in the names QSaveFile gives its temporary files,
// so finished episodes are not touched.
void EpisodeDownloads::_removeLeftovers() const {
    // Temporary files of downloads a crash or a kill interrupted; no download is running now.
    QDir dir(folder());
    for (const QString& name :
         dir.entryList({QLatin1Char('*') + kSuffix + QStringLiteral(".*")}, QDir::Files))
        dir.remove(name);
}

QCoro::Task<EpisodeDownloads::Outcome> EpisodeDownloads::download(Song song) {
    const QString address = _addressOf(song);
    // Nothing to do gives an empty message; the result is true only if the episode is already on
    // disk. No suspension lies between this check and the insert into _jobs, so a second call
    // cannot slip in between.
    if (address.isEmpty() || _jobs.contains(address) || localFileFor(song))
        co_return Outcome{bool(localFileFor(song)), {}};
    const QString dirPath = folder();
    if (!QDir().mkpath(dirPath)) {
        co_return failure(QStringLiteral("episode_download_failed_disk"));
    }
    // Only with no job running, since the pattern would also match the temporary file of another
    // download.
    if (_jobs.isEmpty())
        _removeLeftovers();
    const qint64 limit = limitBytes();
    // With a limit of 500 MB and 480 MB used, 20 MB remain, and that becomes the largest body the
    // request accepts. It goes negative when the limit was lowered below what is already stored.
    const qint64 room = limit - usedBytes();
    const QVariantMap limitArg{
        {QStringLiteral("limit"), QLocale(Localization::instance().locale()).formattedDataSize(limit)}};
    if (room <= 0) {
        co_return failure(QStringLiteral("episode_download_no_room"), limitArg);
    }
    QSaveFile file(dirPath + QLatin1Char('/') + fileNameFor(address));
    if (!file.open(QIODevice::WriteOnly)) {
        debugLog(QStringLiteral("Episode download failed: ") + file.errorString());
        co_return failure(QStringLiteral("episode_download_failed_disk"));
    }

    _jobs.insert(address, Job{});
    _bump();
    bool diskFailed = false;
    bool noRoom = false;
    HttpRequest request;
    request.url = QUrl(address);
    request.headers = {
        {"User-Agent", AppSettings::instance().value(QStringLiteral("stream_user_agent")).toUtf8()}};
    request.timeoutMs = kStallTimeoutMs;
    request.maxBodyBytes = room;
    request.onStarted = [this, address](std::function<void()> stop) {
        const auto it = _jobs.find(address);
        if (it == _jobs.end())
            return;
        // cancel() may have come before the client supplied its stop function; the flag it left is
        // acted on here.
        if (it->cancelled)
            stop();
        else
            it->stop = std::move(stop);
    };
    // The captured references point into this coroutine's frame, which stays alive while it waits
    // for send(). The job is looked up anew for each chunk, because other downloads may change the
    // table meanwhile.
    request.onBodyChunk = [&, address](const QByteArray& chunk, qint64 received, qint64 total) {
        // Gives up at once when the announced size cannot fit. If no size is announced,
        // maxBodyBytes sets the bound.
        if (total > room) {
            noRoom = true;
            return false;
        }
        if (file.write(chunk) != chunk.size()) {
            diskFailed = true;
            return false;
        }
        const auto it = _jobs.find(address);
        if (it == _jobs.end() || it->cancelled)
            return false;
        // Progress is told in steps of a thousandth, not on every piece of the stream.
        const qint64 before = it->total > 0 ? it->received * 1000 / it->total : -1;
        it->received = received;
        it->total = total;
        // For 5,000,000 bytes, going from 1,000 to 4,000 stays at step 0 and is not told, while
        // reaching 5,000 gives step 1 and is. With an unknown total every chunk is told.
        if (total <= 0 || received * 1000 / total != before)
            _bump();
        return true;
    };

    QString failureKey;
    QVariantMap failureArgs;
    try {
        const HttpResponse response = co_await Platform::instance().http().send(std::move(request));
        if (!response.ok()) {
            failureKey = QStringLiteral("episode_download_failed_http");
            failureArgs = {{QStringLiteral("status"), response.status}};
        } else if (!response.body.isEmpty() && file.write(response.body) != response.body.size()) {
            // A client that gathers the body instead of streaming it.
            diskFailed = true;
        }
    } catch (const HttpException& e) {
        debugLog(QStringLiteral("Episode download failed: ") + QString::fromUtf8(e.what()));
        if (e.kind == HttpException::Kind::tooLarge)
            noRoom = true;
        else if (e.kind != HttpException::Kind::cancelled)
            failureKey = QStringLiteral("episode_download_failed_offline");
    }
    const bool cancelled = _jobs.value(address).cancelled;
    // These flags were set where the transfer was broken off, so they name the real cause and
    // replace whatever key the client's error led to.
    if (diskFailed)
        failureKey = QStringLiteral("episode_download_failed_disk");
    else if (noRoom)
        failureKey = QStringLiteral("episode_download_no_room"), failureArgs = limitArg;

    bool ok = false;
    if (failureKey.isEmpty() && !cancelled) {
        // Moves the temporary file to its final name; until then localFileFor() does not find the
        // episode.
        ok = file.commit();
        if (!ok) {
            debugLog(QStringLiteral("Episode download failed: ") + file.errorString());
            failureKey = QStringLiteral("episode_download_failed_disk");
        }
    } else {
        file.cancelWriting();
    }
    // The job goes before the signals, so a listener asking stateOf() already sees the final
    // state.
    _jobs.remove(address);
    _bump();
    Q_EMIT finished(address, ok);
    if (ok)
        co_return Outcome{true, translated(QStringLiteral("episode_download_done"),
                                           {{QStringLiteral("title"), song.title}})};
    co_return Outcome{false, failureKey.isEmpty() ? QString() : translated(failureKey, failureArgs)};
}

void EpisodeDownloads::cancel(const Song& song) {
    const auto it = _jobs.find(_addressOf(song));
    if (it == _jobs.end())
        return;
    // The flag is set first, so the transfer ends even if no stop function has arrived yet. The
    // job itself stays in the table until download() clears it.
    it->cancelled = true;
    if (it->stop)
        it->stop();
}

// Deletes a finished episode only; a running download has no file under the final name and is
// ended with cancel().
EpisodeDownloads::Outcome EpisodeDownloads::remove(const Song& song) {
    const std::optional<QString> path = localFileFor(song);
    if (!path)
        return {};
    const bool gone = QFile::remove(*path);
    _bump();
    if (!gone)
        return failure(QStringLiteral("episode_download_delete_failed"));
    return {true,
            translated(QStringLiteral("episode_download_deleted"), {{QStringLiteral("title"), song.title}})};
}
