// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/podcast_episode.h"
#include "models/podcast_show.h"
#include "platform/latest_request.h"
#include "services/opml.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>

class QQmlEngine;
class QJSEngine;

/// One subscribed show and what the last refresh of its feed left.
struct PodcastSubscription {
    PodcastShow show; ///< feedUrl is always set: it is the subscription's identity
    QString etag;
    QString lastModified;
    /// Episodes that arrived with a refresh and the listener has not looked at yet, newest first.
    QList<int64_t> newIds;
    int64_t checkedAtMs = 0;
    /// The last refresh found no feed (an error status, a network failure or no XML).
    bool unavailable = false;
};

/**
 * @brief The shows the listener subscribed to ("My shows"): their feeds read in full, refreshed in the
 * background at start and every few hours, with the episodes each refresh brought counted as new.
 *
 * A refresh asks each feed conditionally (If-None-Match / If-Modified-Since, so an unchanged feed
 * answers 304 with no body), at most kMaxParallel at a time, with the feed client's size limit and
 * time-out; feeds are parsed and the episode lists written on a worker thread, so the interface never
 * waits for one. The subscriptions are stored under "podcast_subscriptions"; each feed's episodes are
 * a cache file of their own.
 */
class PodcastSubscriptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The subscribed shows in the order they were added, each a show map (see podcastShowToMap) with
    /// "newCount" and "unavailable".
    Q_PROPERTY(QVariantList shows READ showsVariant NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    /// Feeds done of this refresh, and its total.
    Q_PROPERTY(int refreshDone READ refreshDone NOTIFY refreshingChanged)
    Q_PROPERTY(int refreshTotal READ refreshTotal NOTIFY refreshingChanged)

public:
    static constexpr int kMaxParallel = 4;
    /// A feed of a show running for decades holds a few thousand items; more is not read.
    static constexpr int kMaxEpisodes = 5000;
    static constexpr int kMaxNewIds = 500;
    static constexpr int kMaxSubscriptions = 1000;
    std::chrono::milliseconds refreshInterval{std::chrono::hours(4)};

    static PodcastSubscriptions& instance();
    static PodcastSubscriptions* create(QQmlEngine*, QJSEngine*);

    /// Reads the stored subscriptions and their cached episodes, then refreshes every feed and keeps
    /// refreshing every refreshInterval. Later calls do nothing.
    QCoro::Task<> start();

    QList<PodcastSubscription> subscriptions() const { return _subs; }
    QVariantList showsVariant() const;
    int count() const { return int(_subs.size()); }
    bool refreshing() const { return _lanesRunning > 0; }
    int refreshDone() const { return _refreshDone; }
    int refreshTotal() const { return _refreshTotal; }

    Q_INVOKABLE bool isSubscribed(const QString& feedUrl) const;
    /// Adds @p show (it must name a feed) and reads its feed; answers false when it names none.
    bool subscribe(const PodcastShow& show);
    Q_INVOKABLE void unsubscribe(const QString& feedUrl);
    /// The show's episodes as the last refresh read them (or the cache); empty before the first.
    QList<PodcastEpisode> episodesOf(const QString& feedUrl) const { return _episodes.value(feedUrl); }
    bool hasEpisodes(const QString& feedUrl) const { return _episodes.contains(feedUrl); }
    QList<int64_t> newIdsOf(const QString& feedUrl) const;
    std::optional<PodcastSubscription> subscription(const QString& feedUrl) const;
    /// The listener has seen the show's episodes: none counts as new any more.
    Q_INVOKABLE void markSeen(const QString& feedUrl);

    /// Subscribes to each feed not yet subscribed (an imported OPML file); answers how many were added.
    /// Their feeds are read through the same few lanes as a refresh.
    int importFeeds(const QList<opml::Feed>& feeds);
    /// Every subscription as an OPML entry, in the order they were added.
    QList<opml::Feed> exportFeeds() const;

    /// Refreshes every feed; a refresh under way is joined instead of started again.
    QCoro::Task<> refreshAll();
    Q_INVOKABLE void refreshAllNow();
    /// Refreshes one feed (a new subscription, a show opened before its first refresh).
    QCoro::Task<> refresh(QString feedUrl);

    /// The cache file of @p feedUrl's episodes.
    static QString cacheFileFor(const QString& feedUrl);
    /// Forgets everything held in memory (tests; the store is left as it is).
    void resetForTest();
    /// Waits until the worker thread has written everything queued (tests).
    void waitForWorker() { _worker.waitForDone(); }

Q_SIGNALS:
    void changed();
    void refreshingChanged();
    /// The episodes of @p feedUrl changed (a refresh read new ones).
    void episodesChanged(QString feedUrl);
    void refreshFinished();
    /// Internal: the last lane of a refresh is done.
    void _lanesDone();

private:
    PodcastSubscriptions();
    qsizetype _indexOf(const QString& feedUrl) const;
    void _load();
    void _save();
    /// Queues feeds to read and starts lanes (at most kMaxParallel) to read them.
    void _enqueue(const QStringList& feeds);
    QCoro::Task<> _lane();
    QCoro::Task<> _refreshOne(QString feedUrl);
    void _writeCache(const QString& feedUrl);
    void _setUnavailable(const QString& feedUrl, bool unavailable);

    QList<PodcastSubscription> _subs;
    QHash<QString, QList<PodcastEpisode>> _episodes;
    QSet<QString> _inFlight;
    QStringList _queue;
    bool _started = false;
    int _lanesRunning = 0;
    int _refreshDone = 0;
    int _refreshTotal = 0;
    QTimer _timer;
    /// One thread: feeds are parsed and cache files written in the order asked, off the interface.
    QThreadPool _worker;
    /// Stale once the service is reset; its end makes every ticket stale too.
    LatestRequest _generation;
};
