// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/song_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

class LocalMusicService;

/// The recently played tab: the local songs played last, newest first, read once when the page is made.
class RecentlyPlayedScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(SongListModel* songs READ songsModel CONSTANT)

public:
    explicit RecentlyPlayedScreenState(QObject* parent = nullptr);
    ~RecentlyPlayedScreenState() override;

    bool loading() const { return _loading; }
    SongListModel* songsModel() { return &_songs; }

    /// Plays the song of row @p index alone.
    Q_INVOKABLE void playAt(int index);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _loadHistory();
    std::unique_ptr<LocalMusicService> _scanner;
    bool _loading = true;
    SongListModel _songs;
};
