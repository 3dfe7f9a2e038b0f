// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "screens/song_list_model.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class KorvaneAudioHandler;
class QJSEngine;
class QQmlEngine;

/// The play queue for every view: the songs still to come in the order they will play ("Up next"),
/// and the edits a user makes to it (play next, add to queue, move, remove, clear). It follows the
/// player's handler, also when that is attached after the first view asked.
class PlayQueueState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlayQueue)
    QML_SINGLETON
    Q_PROPERTY(SongListModel* upcoming READ upcomingModel CONSTANT)
    Q_PROPERTY(int upcomingCount READ upcomingCount NOTIFY queueChanged)
    /// Whether the queue has a song at all (the "Up next" buttons are offered then).
    Q_PROPERTY(bool hasQueue READ hasQueue NOTIFY queueChanged)
    Q_PROPERTY(bool shuffled READ shuffled NOTIFY queueChanged)

public:
    static PlayQueueState& instance();
    static PlayQueueState* create(QQmlEngine*, QJSEngine*);

    SongListModel* upcomingModel() { return &_upcoming; }
    int upcomingCount() const { return _upcoming.count(); }
    bool hasQueue() const;
    bool shuffled() const;
    QList<Song> upcomingSongs() const { return _upcoming.songs(); }

    /// @p songs (one song, a list of songs, a song list model, or {playlistId}) right after the current
    /// song.
    Q_INVOKABLE void playNext(const QVariant& songs);
    /// @p songs after the last song to come.
    Q_INVOKABLE void addToQueue(const QVariant& songs);
    Q_INVOKABLE bool move(int from, int to);
    Q_INVOKABLE bool remove(int position);
    Q_INVOKABLE void clear();
    /// Plays the song to come at @p position now.
    Q_INVOKABLE void playAt(int position);

    /// The songs a QML value stands for, in order (unknown values give none).
    static QList<Song> songsOf(const QVariant& value);

Q_SIGNALS:
    void queueChanged();

private:
    PlayQueueState();
    void _follow();
    void _rebuild();
    KorvaneAudioHandler* _handler() const;

    SongListModel _upcoming;
    QPointer<KorvaneAudioHandler> _followed;
    QMetaObject::Connection _connection;
};
