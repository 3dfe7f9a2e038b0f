// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

class QQmlEngine;
class QJSEngine;

/// An address that gives no station: not a web address, or a playlist naming no stream.
class StationAddressError : public std::runtime_error {
public:
    explicit StationAddressError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

/**
 * @brief Stations the listener added by their stream address ("My stations"), kept under
 * "radio_custom_stations" as song records, in the order added.
 *
 * An address ending in .m3u or .pls is a playlist that names the stream: it is fetched (small, with a
 * time-out) and its first web address taken, with the name it gives; one playlist naming another is
 * followed once more. Any other address is taken as the stream itself, so nothing is downloaded from a
 * live stream to find out what it is.
 */
class CustomStations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The stations as maps with "title", "artist" and "artworkUrl".
    Q_PROPERTY(QVariantList stations READ stationsVariant NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    static constexpr qint64 kMaxPlaylistBytes = 256 * 1024;
    static constexpr int kTimeoutMs = 12000;
    static constexpr int kMaxStations = 200;

    static CustomStations& instance();
    static CustomStations* create(QQmlEngine*, QJSEngine*);

    QList<Song> stations() const;
    QVariantList stationsVariant() const;
    int count() const { return int(stations().size()); }

    /// Resolves @p address and adds the station (at the end; an address already added moves nowhere).
    /// Throws StationAddressError, or HttpException when a playlist cannot be fetched.
    QCoro::Task<Song> add(QString address);
    Q_INVOKABLE void remove(int index);

    /// The first stream a playlist body names, relative addresses taken from @p base, and its title.
    struct Entry {
        QUrl url;
        QString title;
    };
    static std::optional<Entry> parsePlaylist(const QByteArray& body, const QUrl& base);
    /// Whether @p url names a playlist (by its path's ending) rather than a stream.
    static bool isPlaylistAddress(const QUrl& url);
    /// The station song for a stream at @p url called @p title (its host when empty).
    static Song stationSong(const QUrl& url, const QString& title);

Q_SIGNALS:
    void changed();

private:
    CustomStations() = default;
    void _save(const QList<Song>& stations);
};
