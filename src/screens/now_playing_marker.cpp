// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/now_playing_marker.h"

#include <QJSEngine>

// Reduces the song changes of its playback view to a bare id on one shared object, signalling only
// when that id differs.
NowPlayingMarker& NowPlayingMarker::instance() {
    static NowPlayingMarker* s = new NowPlayingMarker();
    return *s;
}

NowPlayingMarker* NowPlayingMarker::create(QQmlEngine*, QJSEngine*) {
    NowPlayingMarker* s = &instance();
    // Without this the QML engine could delete the object that instance() still hands out.
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

NowPlayingMarker::NowPlayingMarker() {
    connect(&_view, &PlaybackViewState::songChanged, this, [this] {
        if (_view.songId() == _songId)
            return;
        _songId = _view.songId();
        Q_EMIT songIdChanged();
    });
    _songId = _view.songId();
}
