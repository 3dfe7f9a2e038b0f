// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/latest_request.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

/// The add-to-playlist sheet: adds its one song to a chosen playlist, or creates a playlist first.
class AddToPlaylistSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// A Song value or an object with the song's JSON keys.
    Q_PROPERTY(QVariant song READ song WRITE setSong NOTIFY songChanged)
    Q_PROPERTY(QString songTitle READ songTitle NOTIFY songChanged)

public:
    explicit AddToPlaylistSheetState(QObject* parent = nullptr);

    QVariant song() const { return _songValue; }
    void setSong(const QVariant& value);
    QString songTitle() const { return _song ? _song->title : QString(); }

    /// Adds the song to the playlist @p playlistId; once stored, added() tells the sheet to close, and
    /// the "added_to_playlist" message shows (also when the playlist already held the song).
    Q_INVOKABLE void addTo(const QString& playlistId);
    /// Creates a playlist named @p name, trimmed; blank names are refused without a word. The song is
    /// not added to it: the user picks it next.
    Q_INVOKABLE void createPlaylist(const QString& name);

Q_SIGNALS:
    void songChanged();
    void added(const QString& playlistName);

private:
    QCoro::Task<> _add(QString playlistId);
    QVariant _songValue;
    std::optional<Song> _song;
    Lifetime _lifetime;
};
