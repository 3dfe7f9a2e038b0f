// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/podcast_subscriptions.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/podcast_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QSaveFile>

#include <functional>
#include <optional>

namespace {

/// A cache file larger than this is not ours (5000 episodes with long notes stay far below).
constexpr qint64 kMaxCacheBytes = 64 * 1024 * 1024;

// The meeting point of one job and the coroutine that waits for it. After delivery it holds either
// a value or an error. Its fields are filled and read on the interface thread only, so they need
// no lock.
template <typename T> struct WorkBox {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    async_detail::RaceNotifier notifier;
};

/// Runs @p work on @p pool and resumes on this (the interface) thread with its result; an exception it
/// throws is thrown here. The answer travels back as a queued call to @p context (a long-lived object of
/// this thread, never the box, which the call may be the last to hold), so the awaiting side only ever
/// touches the box on its own thread.
template <typename T>
QCoro::Task<T> onWorkerThread(QThreadPool& pool, QObject* context, std::function<T()> work) {
    // Shared by the coroutine and the job, so the box outlives whichever of them goes first.
    auto box = std::make_shared<WorkBox<T>>();
    pool.start([box, context, work = std::move(work)] {
        // The worker keeps its result in locals and hands them over with the queued call, instead
        // of writing to the box from its own thread.
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            context,
            [box, value = std::move(value), error]() mutable {
                box->value = std::move(value);
                box->error = error;
                // Set before the signal, so the flag is already true for whatever the signal
                // wakes.
                box->done = true;
                Q_EMIT box->notifier.finished();
            },
            Qt::QueuedConnection);
    });
    // The signal is emitted once, so waiting after delivery would not end; the flag guards against
    // that.
    if (!box->done)
        co_await qCoro(&box->notifier, &async_detail::RaceNotifier::finished);
    if (box->error)
        std::rethrow_exception(box->error);
    // Without an error the value is present, since the worker's try block ends in exactly one of
    // the two.
    T result = std::move(*box->value);
    co_return result;
}

QString cacheDirectory() {
    return Platform::instance().paths().applicationSupportDirectory() + QStringLiteral("/podcast_feeds");
}

// The key names must match those read in subscriptionFromJson. An absent cover or feed address is
// written as an empty text, and reading turns an empty cover back into none.
OrderedJson subscriptionToJson(const PodcastSubscription& sub) {
    OrderedJson out = OrderedJson::object();
    out["id"] = sub.show.id.toStdString();
    out["title"] = sub.show.title.toStdString();
    out["artistName"] = sub.show.artistName.toStdString();
    out["artworkUrl"] = sub.show.artworkUrl.value_or(QString()).toStdString();
    out["feedUrl"] = sub.show.feedUrl.value_or(QString()).toStdString();
    out["etag"] = sub.etag.toStdString();
    out["lastModified"] = sub.lastModified.toStdString();
    OrderedJson ids = OrderedJson::array();
    for (int64_t id : sub.newIds)
        ids.push_back(id);
    out["newIds"] = ids;
    out["checkedAt"] = sub.checkedAtMs;
    out["unavailable"] = sub.unavailable;
    return out;
}

// A value of another type reads as empty, just like a missing one, so a damaged entry costs a
// field and throws nothing.
QString textAt(const OrderedJson& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::optional<PodcastSubscription> subscriptionFromJson(const OrderedJson& json) {
    if (!json.is_object())
        return std::nullopt;
    PodcastSubscription sub;
    const QString feed = textAt(json, "feedUrl");
    // A subscription without a feed address is dropped here because much of this class
    // dereferences the optional address without testing it. Whatever adds to the list must keep to
    // that.
    if (feed.isEmpty())
        return std::nullopt;
    sub.show.feedUrl = feed;
    sub.show.id = textAt(json, "id");
    sub.show.title = textAt(json, "title");
    const QString artist = textAt(json, "artistName");
    // An empty name leaves the default that PodcastShow sets.
    if (!artist.isEmpty())
        sub.show.artistName = artist;
    const QString art = textAt(json, "artworkUrl");
    if (!art.isEmpty())
        sub.show.artworkUrl = art;
    sub.etag = textAt(json, "etag");
    sub.lastModified = textAt(json, "lastModified");
    const auto ids = json.find("newIds");
    // Elements that are not whole numbers are skipped one by one; the rest keep their order.
    if (ids != json.end() && ids->is_array())
        for (const OrderedJson& id : *ids)
            if (id.is_number_integer())
                sub.newIds.append(id.get<int64_t>());
    const auto checked = json.find("checkedAt");
    if (checked != json.end() && checked->is_number_integer())
        sub.checkedAtMs = checked->get<int64_t>();
    const auto gone = json.find("unavailable");
    sub.unavailable = gone != json.end() && gone->is_boolean() && gone->get<bool>();
    return sub;
}

/// Reads one cache file (worker thread); empty when absent or unreadable.
std::optional<QList<PodcastEpisode>> readCache(const QString& path) {
    QFile file(path);
    // The size is tested before reading, so an oversized file does not enter memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCacheBytes)
        return std::nullopt;
    // Whatever is thrown drops the whole file. The feed then counts as not cached, and its next
    // refresh asks for the full body without validators.
    try {
        const OrderedJson list = json_util::parse(QString::fromUtf8(file.readAll()));
        if (!list.is_array())
            return std::nullopt;
        QList<PodcastEpisode> episodes;
        episodes.reserve(qsizetype(list.size()));
        for (const OrderedJson& item : list)
            episodes.append(PodcastEpisode::fromJson(item));
        return episodes;
    } catch (...) {
        return std::nullopt;
    }
}

// Runs on the worker thread, with a list of its own.
void writeCache(const QString& path, const QList<PodcastEpisode>& episodes) {
    OrderedJson list = OrderedJson::array();
    for (const PodcastEpisode& episode : episodes)
        list.push_back(episode.toJson());
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so an interrupted write
    // leaves the previous cache whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::fromStdString(list.dump()));
    if (!file.commit())
        debugLog(QStringLiteral("Podcast cache error: could not write ") + path);
}

/// What a worker hands back from a feed: its episodes and what the channel says about the show.
struct ParsedFeed {
    QList<PodcastEpisode> episodes;
    PodcastShow channel;
};

} // namespace

PodcastSubscriptions& PodcastSubscriptions::instance() {
    static PodcastSubscriptions* s = new PodcastSubscriptions();
    return *s;
}

// Gives QML the same object C++ uses. Without C++ ownership the engine would delete it on shutdown
// while C++ still holds the pointer.
PodcastSubscriptions* PodcastSubscriptions::create(QQmlEngine*, QJSEngine*) {
    PodcastSubscriptions* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

PodcastSubscriptions::PodcastSubscriptions() {
    // With a single thread the jobs run in the order they were started. Cache files rely on this:
    // a removal follows the writes queued before it, and a later write of a feed replaces an
    // earlier one.
    _worker.setMaxThreadCount(1);
    // A negative timeout keeps the idle thread instead of ending it.
    _worker.setExpiryTimeout(-1);
    _timer.setSingleShot(false);
    connect(&_timer, &QTimer::timeout, this, &PodcastSubscriptions::refreshAllNow);
}

// The digest gives a fixed-length name of 40 hex digits whatever characters the address contains.
// The same address must give the same name after a restart, so another hash would leave existing
// cache files unfound.
QString PodcastSubscriptions::cacheFileFor(const QString& feedUrl) {
    const QByteArray digest = QCryptographicHash::hash(feedUrl.toUtf8(), QCryptographicHash::Sha1).toHex();
    return cacheDirectory() + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".json");
}

void PodcastSubscriptions::resetForTest() {
    // Lets the worker's jobs end first. Their results may still wait in the event queue as calls
    // to this object, and the superseded generation is what makes the resumed coroutines drop
    // them.
    _worker.waitForDone();
    _timer.stop();
    _subs.clear();
    _episodes.clear();
    _inFlight.clear();
    _queue.clear();
    // Reads still on their way belong to the state just dropped.
    _generation.supersede();
    _lanesRunning = 0;
    _started = false;
    _refreshDone = _refreshTotal = 0;
    Q_EMIT changed();
}

void PodcastSubscriptions::_load() {
    _subs.clear();
    std::optional<QString> text;
    try {
        text = Platform::instance().preferences().getString(pref_keys::podcastSubscriptions);
    } catch (...) {
        debugLog(QStringLiteral("Podcast subscriptions error: ") + errorText(std::current_exception()));
    }
    // Nothing stored and a failed read both leave the list empty.
    if (!text || text->isEmpty())
        return;
    try {
        const OrderedJson list = json_util::parse(*text);
        // Duplicates are judged against the list as it grows, so of two entries with the same feed
        // the first one stays.
        if (list.is_array())
            for (const OrderedJson& item : list)
                if (std::optional<PodcastSubscription> sub = subscriptionFromJson(item);
                    sub && _indexOf(*sub->show.feedUrl) < 0)
                    _subs.append(std::move(*sub));
    } catch (...) {
        debugLog(QStringLiteral("Podcast subscriptions error: ") + errorText(std::current_exception()));
    }
}

// Writes the complete list each time. A failure is only logged: memory keeps the newer state, and
// the next save tries again with all of it.
void PodcastSubscriptions::_save() {
    OrderedJson list = OrderedJson::array();
    for (const PodcastSubscription& sub : _subs)
        list.push_back(subscriptionToJson(sub));
    try {
        if (!Platform::instance().preferences().set(pref_keys::podcastSubscriptions,
                                                    PrefValue(QString::fromStdString(list.dump()))))
            debugLog(QStringLiteral("Podcast subscriptions error: the store refused the write"));
    } catch (...) {
        debugLog(QStringLiteral("Podcast subscriptions error: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> PodcastSubscriptions::start() {
    if (_started)
        co_return;
    // Set before the first wait, so a second call returns at once even while the caches are still
    // being read.
    _started = true;
    const RequestTicket alive = _generation.current();
    _load();
    // Shows appear from the stored list straight away; their episodes follow once the worker has
    // read the files.
    Q_EMIT changed();
    QList<QPair<QString, QString>> files;
    // Addresses and paths are copied out here, so the worker does not touch the list while the
    // interface thread may change it.
    for (const PodcastSubscription& sub : _subs)
        files.append({*sub.show.feedUrl, cacheFileFor(*sub.show.feedUrl)});
    using Loaded = QHash<QString, QList<PodcastEpisode>>;
    std::function<Loaded()> read = [files] {
        Loaded out;
        for (const auto& [feed, path] : files)
            if (std::optional<QList<PodcastEpisode>> episodes = readCache(path))
                out.insert(feed, std::move(*episodes));
        return out;
    };
    Loaded loaded = co_await onWorkerThread<Loaded>(_worker, this, std::move(read));
    if (!alive)
        co_return;
    // The list may have changed during the read. A feed dropped meanwhile is skipped, and one that
    // was refreshed keeps its newer episodes instead of the older cached ones.
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
        if (_indexOf(it.key()) >= 0 && !_episodes.contains(it.key()))
            _episodes.insert(it.key(), std::move(it.value()));
    Q_EMIT changed();
    _timer.start(int(refreshInterval.count()));
    // Comes after the caches are in place: a feed whose episodes are held can be asked for changes
    // only, and new episodes can be told from known ones.
    co_await refreshAll();
}

// Compares the exact text, so addresses that differ only in spelling are different feeds. The
// index holds only until the list changes, which is why code that waits looks it up again.
qsizetype PodcastSubscriptions::_indexOf(const QString& feedUrl) const {
    for (qsizetype i = 0; i < _subs.size(); ++i)
        if (_subs[i].show.feedUrl == feedUrl)
            return i;
    return -1;
}

QVariantList PodcastSubscriptions::showsVariant() const {
    QVariantList out;
    out.reserve(_subs.size());
    for (const PodcastSubscription& sub : _subs) {
        const PodcastShow& show = sub.show;
        // Numbers in QML are doubles, so the 64-bit cover key is handed over as one.
        QVariantMap map{
            {QStringLiteral("id"), show.id},
            {QStringLiteral("title"), show.title},
            {QStringLiteral("artistName"), show.artistName},
            {QStringLiteral("artworkUrl"), show.artworkUrl.value_or(QString())},
            {QStringLiteral("feedUrl"), show.feedUrl.value_or(QString())},
            // The cover's cache key, as the show rows of a search use it.
            {QStringLiteral("artworkId"), double(Song::remoteIdFor(QStringLiteral("show:") + show.id))}};
        map.insert(QStringLiteral("newCount"), int(sub.newIds.size()));
        map.insert(QStringLiteral("unavailable"), sub.unavailable);
        // Stays 0 until the cache or a first read brings episodes.
        map.insert(QStringLiteral("episodeCount"), int(_episodes.value(*sub.show.feedUrl).size()));
        out << map;
    }
    return out;
}

bool PodcastSubscriptions::isSubscribed(const QString& feedUrl) const {
    return !feedUrl.isEmpty() && _indexOf(feedUrl) >= 0;
}

// Returns a copy, which stays usable when the list changes later.
std::optional<PodcastSubscription> PodcastSubscriptions::subscription(const QString& feedUrl) const {
    const qsizetype i = _indexOf(feedUrl);
    return i < 0 ? std::nullopt : std::optional<PodcastSubscription>(_subs[i]);
}

QList<int64_t> PodcastSubscriptions::newIdsOf(const QString& feedUrl) const {
    const qsizetype i = _indexOf(feedUrl);
    return i < 0 ? QList<int64_t>{} : _subs[i].newIds;
}

bool PodcastSubscriptions::subscribe(const PodcastShow& show) {
    const QString feed = show.feedUrl.value_or(QString()).trimmed();
    if (feed.isEmpty() || _subs.size() >= kMaxSubscriptions)
        return false;
    if (_indexOf(feed) >= 0)
        return true;
    PodcastSubscription sub;
    sub.show = show;
    // The trimmed address is stored, as it is the key for lookups, episodes and the cache file.
    sub.show.feedUrl = feed;
    _subs.append(sub);
    // Saved before the first read, so the subscription is kept even if that read fails or the
    // process ends first.
    _save();
    Q_EMIT changed();
    _enqueue({feed});
    return true;
}

int PodcastSubscriptions::importFeeds(const QList<opml::Feed>& feeds) {
    QStringList added;
    // Each accepted feed joins the list at once, so a repeat within the same import is caught by
    // the same test as one already subscribed. At the size limit the import stops and keeps what
    // it has added. Saving, signalling and queueing then happen once for the whole batch.
    for (const opml::Feed& feed : feeds) {
        if (_subs.size() >= kMaxSubscriptions)
            break;
        if (feed.feedUrl.isEmpty() || _indexOf(feed.feedUrl) >= 0)
            continue;
        PodcastSubscription sub;
        // A show known only by its feed: the directory's id is not in the file; the feed's channel
        // gives the missing title on its first read.
        sub.show.id = feed.feedUrl;
        sub.show.title = feed.title;
        sub.show.feedUrl = feed.feedUrl;
        _subs.append(sub);
        added.append(feed.feedUrl);
    }
    if (added.isEmpty())
        return 0;
    _save();
    Q_EMIT changed();
    _enqueue(added);
    return int(added.size());
}

QList<opml::Feed> PodcastSubscriptions::exportFeeds() const {
    QList<opml::Feed> out;
    for (const PodcastSubscription& sub : _subs)
        out.append(opml::Feed{sub.show.title, *sub.show.feedUrl});
    return out;
}

void PodcastSubscriptions::unsubscribe(const QString& feedUrl) {
    const qsizetype i = _indexOf(feedUrl);
    if (i < 0)
        return;
    // Removed from memory at once. A read still under way looks for the feed after its waits and
    // finds nothing to update, and an address left in the queue is turned away by refresh.
    _subs.removeAt(i);
    _episodes.remove(feedUrl);
    _save();
    Q_EMIT changed();
    // Sent through the worker so that it runs after any cache write already queued for this feed;
    // removed from here, the file could be written again afterwards.
    _worker.start([path = cacheFileFor(feedUrl)] { QFile::remove(path); });
}

void PodcastSubscriptions::markSeen(const QString& feedUrl) {
    const qsizetype i = _indexOf(feedUrl);
    // With nothing new there is neither a write to the store nor a signal.
    if (i < 0 || _subs[i].newIds.isEmpty())
        return;
    _subs[i].newIds.clear();
    _save();
    Q_EMIT changed();
}

void PodcastSubscriptions::refreshAllNow() {
    fireAndForget(refreshAll(), QStringLiteral("Podcast refresh failed: "));
}

// Queues all feeds and returns when the lanes have finished, including work that other callers had
// queued.
QCoro::Task<> PodcastSubscriptions::refreshAll() {
    QStringList all;
    for (const PodcastSubscription& sub : _subs)
        all.append(*sub.show.feedUrl);
    _enqueue(all);
    // With no lane running the signal would not come, and the wait would have no end.
    if (_lanesRunning > 0)
        co_await qCoro(this, &PodcastSubscriptions::_lanesDone);
}

void PodcastSubscriptions::_enqueue(const QStringList& feeds) {
    // The counters restart only when idle. Feeds queued during a run raise the total of that run:
    // 3 of 10 becomes 3 of 12 when two more arrive.
    if (_lanesRunning == 0)
        _refreshDone = _refreshTotal = 0;
    for (const QString& feed : feeds) {
        // A feed already waiting or being read is not queued again, nor counted twice.
        if (_queue.contains(feed) || _inFlight.contains(feed))
            continue;
        _queue.append(feed);
        ++_refreshTotal;
    }
    // Every read goes through the same few lanes: a refresh of all, a new subscription, an import.
    while (_lanesRunning < kMaxParallel && _lanesRunning < _queue.size()) {
        // Counted before the lane starts, because a lane can run to its end within the call and
        // counts itself down there.
        ++_lanesRunning;
        fireAndForget(_lane(), QStringLiteral("Podcast refresh failed: "));
    }
    Q_EMIT refreshingChanged();
}

QCoro::Task<> PodcastSubscriptions::_lane() {
    // Ties the lane to the state it started with; after a reset the queue and counters belong to
    // others.
    const RequestTicket alive = _generation.current();
    while (!_queue.isEmpty()) {
        // Taken out before the wait, so no other lane picks the same feed.
        const QString feed = _queue.takeFirst();
        // refresh handles failures itself, so one bad feed does not end the lane.
        co_await refresh(feed);
        if (!alive)
            co_return;
        ++_refreshDone;
        Q_EMIT refreshingChanged();
    }
    // Only the last lane goes on to the closing steps, so the save and the final signals happen
    // once per run.
    if (--_lanesRunning > 0)
        co_return;
    // Stores what the reads changed, since _refreshOne leaves saving to this point while lanes
    // run. It comes before the signals, so those who wait find the store already written.
    _save();
    Q_EMIT refreshingChanged();
    Q_EMIT changed();
    Q_EMIT _lanesDone();
    Q_EMIT refreshFinished();
}

QCoro::Task<> PodcastSubscriptions::refresh(QString feedUrl) {
    // One read of a feed at a time: a subscription's first read and a refresh may meet.
    if (_inFlight.contains(feedUrl) || _indexOf(feedUrl) < 0)
        co_return;
    // Marked before the first wait, so a second call for the same feed sees it.
    _inFlight.insert(feedUrl);
    try {
        co_await _refreshOne(feedUrl);
    } catch (...) {
        debugLog(QStringLiteral("Podcast refresh failed: ") + feedUrl + QStringLiteral(": ") +
                 errorText(std::current_exception()));
        // The episodes from an earlier read stay; only the flag tells that the feed failed.
        _setUnavailable(feedUrl, true);
    }
    // Reached after success and failure alike. A mark left behind would keep the feed from being
    // read again.
    _inFlight.remove(feedUrl);
}

void PodcastSubscriptions::_setUnavailable(const QString& feedUrl, bool unavailable) {
    const qsizetype i = _indexOf(feedUrl);
    if (i < 0)
        return;
    // The time is noted even when the flag stays the same, but then no signal is sent. Nothing is
    // saved here; within a run the last lane does that.
    _subs[i].checkedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (_subs[i].unavailable != unavailable) {
        _subs[i].unavailable = unavailable;
        Q_EMIT changed();
    }
}

// Asks for the feed, parses it on the worker and merges the result into the subscription. The feed
// must be subscribed when this is called, as refresh has checked. Each wait may let the user
// unsubscribe or a reset happen, so the ticket and the index are tested again after both.
QCoro::Task<> PodcastSubscriptions::_refreshOne(QString feedUrl) {
    const RequestTicket alive = _generation.current();
    qsizetype i = _indexOf(feedUrl);
    // A copy, because rows may move or vanish while the request is under way.
    const PodcastShow show = _subs[i].show;
    // Noted before the request: it decides whether validators are sent, and later whether there is
    // an earlier list to compare with.
    const bool cached = _episodes.contains(feedUrl);
    PodcastService& service = PodcastService::instance();

    HttpRequest request;
    request.url = QUrl(feedUrl);
    request.headers = {{"User-Agent", "TembroPlayer/1.0"},
                       {"Accept", "application/rss+xml, application/xml, text/xml, */*"}};
    // Conditional only while we still hold what the validators describe.
    if (cached && !_subs[i].etag.isEmpty())
        request.headers.append({"If-None-Match", _subs[i].etag.toUtf8()});
    if (cached && !_subs[i].lastModified.isEmpty())
        request.headers.append({"If-Modified-Since", _subs[i].lastModified.toUtf8()});
    request.timeoutMs = int(service.feedTimeout.count());
    request.maxBodyBytes = service.maxFeedBytes;
    const QUrl asked = request.url;
    const HttpResponse response = co_await Platform::instance().http().send(std::move(request));
    if (!alive || _indexOf(feedUrl) < 0)
        co_return;
    // Not changed since the last read: the episodes and validators stay, and only the check time
    // and the flag are updated.
    if (response.status == 304 && cached) {
        _setUnavailable(feedUrl, false);
        co_return;
    }
    if (response.status != 200) {
        debugLog(QStringLiteral("Podcast refresh failed: ") + feedUrl + QStringLiteral(": status ") +
                 QString::number(response.status));
        _setUnavailable(feedUrl, true);
        co_return;
    }

    // Copies for the worker to capture; Qt's containers share their data, so the body is not
    // duplicated.
    const QByteArray body = response.body;
    const QString charset = response.charset;
    const QUrl base = response.url.isEmpty() ? asked : response.url;
    // Named, not a temporary of the awaited expression: GCC 12 destroys such temporaries twice.
    std::function<ParsedFeed()> parse = [body, charset, show, base] {
        ParsedFeed out;
        out.episodes =
            PodcastService::parseFeedEpisodes(body, charset, show, base, kMaxEpisodes, true, &out.channel);
        return out;
    };
    const ParsedFeed parsed = co_await onWorkerThread<ParsedFeed>(_worker, this, std::move(parse));
    if (!alive)
        co_return;
    // Looked up again, since the old index may now point at another show.
    i = _indexOf(feedUrl);
    if (i < 0)
        co_return;
    // The reference holds because no wait follows and the list is not changed while it is in use.
    PodcastSubscription& sub = _subs[i];

    // New are the episodes this read has and the last one had not; the first read brings none.
    if (cached) {
        QSet<int64_t> known;
        for (const PodcastEpisode& e : std::as_const(_episodes[feedUrl]))
            known.insert(e.song.id);
        // Kept in the feed's order and put before the older ones. With 5, 6 and 7 known, 7 still
        // marked new and a read of 9, 8, 7, 6, the arrivals are 9 and 8 and the marks become 9, 8,
        // 7.
        QList<int64_t> arrived;
        for (const PodcastEpisode& e : parsed.episodes)
            if (!known.contains(e.song.id) && !sub.newIds.contains(e.song.id))
                arrived.append(e.song.id);
        sub.newIds = arrived + sub.newIds;
        // Cuts from the end, so the marks that have stood longest go first.
        if (sub.newIds.size() > kMaxNewIds)
            sub.newIds.resize(kMaxNewIds);
    }
    // A show added from a file that named no title takes the feed's own.
    if (sub.show.title.trimmed().isEmpty() && !parsed.channel.title.isEmpty())
        sub.show.title = parsed.channel.title;
    // Fills a missing cover only; one that came with the subscription is kept.
    if (!sub.show.artworkUrl && parsed.channel.artworkUrl)
        sub.show.artworkUrl = parsed.channel.artworkUrl;
    // "Podcast" is what parseSearch writes when the directory names no artist, so it may give way
    // to the feed's author, while a real name stays.
    if (sub.show.artistName == QLatin1String("Podcast") && !parsed.channel.artistName.isEmpty() &&
        parsed.channel.artistName != QLatin1String("Podcast"))
        sub.show.artistName = parsed.channel.artistName;
    // Replaced together with the episodes, even by empty values: validators from an earlier answer
    // would describe a body no longer held.
    sub.etag = QString::fromLatin1(response.header("ETag"));
    sub.lastModified = QString::fromLatin1(response.header("Last-Modified"));
    sub.checkedAtMs = QDateTime::currentMSecsSinceEpoch();
    sub.unavailable = false;
    // Only now, because the comparison above needed the previous list, and before _writeCache,
    // which takes its data from here.
    _episodes.insert(feedUrl, parsed.episodes);
    _writeCache(feedUrl);
    // With no lane running there is no closing save, so a refresh called on its own must store its
    // result itself.
    if (_lanesRunning == 0)
        _save(); // a refresh of all saves once at its end
    Q_EMIT changed();
    Q_EMIT episodesChanged(feedUrl);
}

void PodcastSubscriptions::_writeCache(const QString& feedUrl) {
    // Path and list are captured on the interface thread, so the worker writes this state even if
    // the feed is refreshed again before the job runs.
    _worker.start(
        [path = cacheFileFor(feedUrl), episodes = _episodes.value(feedUrl)] { writeCache(path, episodes); });
}
