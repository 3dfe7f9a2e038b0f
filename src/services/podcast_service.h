// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/json.h"
#include "models/podcast_episode.h"
#include "models/podcast_show.h"
#include "models/song.h"
#include "platform/http_client.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <stdexcept>

/// A feed that could not be read as a feed: not XML, or XML we refuse to read.
class FeedFormatError : public std::runtime_error {
public:
    explicit FeedFormatError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

/**
 * @brief Finds podcast shows in the iTunes directory (setting "itunes_base_url") and lists a show's
 * episodes as podcast Songs: from the show's own RSS feed, or from the directory's lookup when the show
 * names no feed or its feed cannot be read.
 *
 * Feeds come from anywhere, so the reader caps the body, never expands DTD entities (pugixml has no
 * DTD processing at all) and only takes web addresses as episode audio. Nothing is kept between calls.
 */
class PodcastService : public QObject {
    Q_OBJECT
public:
    static PodcastService& instance();

    std::chrono::milliseconds directoryTimeout{12000};
    std::chrono::milliseconds feedTimeout{15000};
    /// A directory answer is tens of kilobytes.
    qint64 maxDirectoryBytes = 4 * 1024 * 1024;
    /// Long-running shows publish feeds of a few megabytes; far larger is not a feed we should hold.
    qint64 maxFeedBytes = 12 * 1024 * 1024;

    static constexpr int kSearchLimit = 25;
    static constexpr int kLookupLimit = 40;
    static constexpr int kMaxFeedEpisodes = 40;

    /// Shows matching @p query (blank: "music"), in the directory's order.
    QCoro::Task<QList<PodcastShow>> searchShows(QString query);
    /// The show's playable episodes, from its feed or else from the directory.
    QCoro::Task<QList<Song>> episodesForShow(PodcastShow show);

    QCoro::Task<QList<Song>> _episodesFromRss(QString feedUrl, PodcastShow show);
    QCoro::Task<QList<Song>> _episodesFromItunes(QString showId);
    /// "1:02:03", "45:10" or "3600" (seconds) in milliseconds; 0 for anything else, and for lengths
    /// no episode has (negative, or over a year).
    static int64_t _parseDurationMs(const QString& text);

    /// The request targets (path and query), so tests can compare what a server saw.
    static QString searchTarget(const QString& trimmedQuery);
    static QString lookupTarget(const QString& showId);

    /// The shows of a search answer; throws FormatException when it is not a JSON object.
    static QList<PodcastShow> parseSearch(const QString& body);
    /// The episodes of a lookup answer; throws FormatException on a malformed answer.
    static QList<Song> parseLookup(const QString& body);
    /// The first playable episodes of a feed body. @p charset is the one the server declared (the
    /// feed's own declaration wins); relative addresses are taken from @p feedUrl. Throws
    /// FeedFormatError when the body is not XML.
    static QList<Song> parseFeed(const QByteArray& body, const QString& charset, const PodcastShow& show,
                                 const QUrl& feedUrl);
    /// The same reading for a subscribed show: up to @p limit episodes and, with @p details, each one's
    /// publication date and plain-text description; @p channel, when given, receives the channel's
    /// title, author and cover. Safe to call on a worker thread.
    static QList<PodcastEpisode> parseFeedEpisodes(const QByteArray& body, const QString& charset,
                                                   const PodcastShow& show, const QUrl& feedUrl, int limit,
                                                   bool details = true, PodcastShow* channel = nullptr);

private:
    PodcastService() = default;
    QCoro::Task<HttpResponse> _directoryGet(QString target);
};
