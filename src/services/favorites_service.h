// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/serial_queue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

class QJSEngine;
class QQmlEngine;

class PreferencesStore;

/// The user's favorite songs: local files, radio stations and podcast episodes. Kept in the preferences
/// store as two keys side by side, the favorite ids and a full record of each favorite, because a local
/// id changes when a file moves and ids restored from the account server come from another device.
/// Nothing is cached in memory: every operation reads the store afresh.
///
/// Changes are made one at a time in the order they were asked for, so two quick clicks on one heart
/// favorite and then un-favorite the song, and the two keys always hold one complete state.
class FavoritesService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Raised by one after every save and every clear; hearts and the favorites screen re-read on it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    static FavoritesService& instance();
    static FavoritesService* create(QQmlEngine*, QJSEngine*);

    int revision() const { return _revision; }

    /// The stored ids in stored order, each once; ids that do not parse are left out.
    QCoro::Task<QList<int64_t>> getFavoriteIds();
    /// True when the song's id is stored or a stored record describes the same song.
    QCoro::Task<bool> isFavorite(Song song);
    /// Favorites a non-favorite and un-favorites a favorite; answers whether the song is now a favorite.
    QCoro::Task<bool> toggleFavorite(Song song);
    /// The favorites to show, matched against @p localSongs; local favorites without a match stay stored.
    QCoro::Task<QList<Song>> allFavorites(QList<Song> localSongs);
    /// The favorites text to upload after a sign-up; may store a cleaned-up set (without sync).
    QCoro::Task<QString> encodeFavoritesForCloud(QList<Song> localSongs);
    /// Stores exactly @p songs as the favorites, without sync (a sign-in restoring the server's copy).
    QCoro::Task<> replaceAll(QList<Song> songs);
    /// Removes every favorite.
    QCoro::Task<> clearFavorites(bool syncCloud = true);

Q_SIGNALS:
    void revisionChanged();

private:
    FavoritesService() = default;

    /// The stored records with their match keys, decoded once per stored text.
    struct DecodedMeta {
        QString text;
        QList<Song> records;
        QStringList keys;      ///< songKey of each record
        QStringList addresses; ///< trimmed playback address of each remote record, empty for local ones
    };

    static PreferencesStore& _prefs();
    QList<int64_t> _readIds() const;
    std::shared_ptr<const DecodedMeta> _decodedMeta() const;
    QList<Song> _loadMeta() const;
    /// Writes both keys, raises the revision and hands the records to the account service; false when
    /// the store refused the write (the previous state is then kept).
    bool _persist(const QList<int64_t>& ids, const QList<Song>& records, bool syncCloud = true);
    void _bump();
    /// The one place favorites changes are handed to the account service.
    static void _syncToCloud(const QString& favoritesJson);
    static bool _sameMeta(const Song& a, const Song& b);
    static bool _sameMeta(const Song& a, const QString& keyA, const QString& addressA, const Song& b,
                          const QString& keyB, const QString& addressB);
    static QString _addressOf(const Song& song);
    /// For each stored record, whether it matches @p song (same id, or the same song by _sameMeta).
    static QList<bool> _matchingRecords(const Song& song, const DecodedMeta& meta);

    int _revision = 0;
    SerialQueue _changes;
    mutable std::shared_ptr<const DecodedMeta> _decoded;
};
