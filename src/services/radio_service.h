// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/json.h"
#include "models/song.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stdexcept>

/// Every mirror of the radio directory was tried and none gave a usable answer, and none failed in a
/// way worth passing on (each answered with an error status or with something that is not a list).
class RadioDirectoryError : public std::runtime_error {
public:
    explicit RadioDirectoryError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

/**
 * @brief Finds internet radio stations in the Radio Browser directory and turns each one into a radio
 * Song, so the play queue plays a station like any other item.
 *
 * The directory runs on several mirrors (the setting "radio_mirrors", tried in order). A request that
 * fails on one mirror moves on to the next; only when all have been tried is the last failure passed
 * on. A mirror that gave no answer at all (refused, timed out, cut off) within the last
 * mirrorPenalty is tried after the others, so one dead mirror does not cost a time-out on every
 * request; that is all the service keeps between calls. Overlapping calls run independently.
 */
class RadioService : public QObject {
    Q_OBJECT
public:
    static RadioService& instance();

    /// Wait for one mirror's whole answer.
    std::chrono::milliseconds requestTimeout{12000};
    /// A station list is tens of kilobytes; anything far larger is not an answer of the directory.
    qint64 maxBodyBytes = 4 * 1024 * 1024;

    /// How long a mirror that gave no answer goes to the end of the order.
    std::chrono::milliseconds mirrorPenalty{std::chrono::minutes(10)};

    static constexpr int kPopularSize = 40;
    static constexpr int kTagSize = 30;
    static constexpr int kSearchSize = 40;

    /// The most clicked stations.
    QCoro::Task<QList<Song>> popular();
    /// Stations carrying @p tag (taken as typed, not trimmed), most clicked first.
    QCoro::Task<QList<Song>> byTag(QString tag);
    /// Stations whose name contains @p query; a blank query gives the popular list.
    QCoro::Task<QList<Song>> search(QString query);

    /// The configured mirror base URLs, in their order, without trailing slashes.
    static QStringList mirrors();
    /// The mirrors in the order the next request tries them: as configured, but those that gave no
    /// answer within mirrorPenalty last (in configured order among themselves).
    QStringList mirrorOrder();
    /// Forgets which mirrors gave no answer (tests start each case from the configured order).
    void forgetMirrorFailures() { _silentAt.clear(); }
    /// The request paths (tests compare what a server saw with these).
    static QString popularPath();
    static QString byTagPath(const QString& tag);
    static QString searchPath(const QString& trimmedQuery);

    /// GET @p path from each mirror in turn until one answers with at least one station.
    QCoro::Task<QList<Song>> _fetchStations(QString path);
    /// The stations of one directory answer, in its order (entries without a stream address left
    /// out); none when the answer is not a list. Throws FormatException when it is not JSON.
    static std::optional<QList<Song>> parseStationList(const QString& body);

    /// What the directory says about a station beyond its song: for the station's details.
    struct StationDetails {
        QString codec;
        int bitrate = 0;  ///< kbit/s, 0 when not told
        QString homepage; ///< a web address or empty
        QString country;
        QString language;
        QString tags;
    };
    static StationDetails detailsOf(const OrderedJson& station);
    /// The details of a station listed in this session (by its song id); none for others.
    std::optional<StationDetails> detailsFor(int64_t songId) const;
    /// Keeps the details of the stations of one directory answer.
    void rememberDetails(const QString& body);
    /// The song of one station object of the directory; none when it has no stream address.
    static std::optional<Song> _stationToSong(const OrderedJson& station);

private:
    RadioService() = default;
    /// When each mirror last gave no answer; an answer of any kind removes it.
    QHash<QString, std::chrono::steady_clock::time_point> _silentAt;
    /// The details of the stations listed lately, at most kMaxDetails of them.
    QHash<int64_t, StationDetails> _details;
    static constexpr int kMaxDetails = 2000;
};
