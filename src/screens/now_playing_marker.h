// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/playback_view_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/// The id of the song now playing, for every song list to mark its row (0 while nothing plays). In QML:
///     readonly property bool current: NowPlaying.songId !== 0 && NowPlaying.songId === fields.id
class NowPlayingMarker : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NowPlaying)
    QML_SINGLETON
    Q_PROPERTY(qint64 songId READ songId NOTIFY songIdChanged)

public:
    static NowPlayingMarker& instance();
    static NowPlayingMarker* create(QQmlEngine*, QJSEngine*);

    qint64 songId() const { return _songId; }

Q_SIGNALS:
    void songIdChanged();

private:
    NowPlayingMarker();
    PlaybackViewState _view; ///< follows the handler, also when it is attached later
    qint64 _songId = 0;
};
