// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/latest_request.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>
#include <optional>

/// The state behind a favorite heart: whether its song is a favorite, following every change of the
/// favorites store made anywhere in the app, and the toggle on a tap.
class FavoriteHeartState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The song: a Song value or an object with the song's JSON keys.
    Q_PROPERTY(QVariant song READ song WRITE setSong NOTIFY songChanged)
    /// Whether the heart shows the song as a favorite; false until the store has answered.
    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
public:
    explicit FavoriteHeartState(QObject* parent = nullptr);

    QVariant song() const { return _songValue; }
    void setSong(const QVariant& song);
    bool favorite() const { return _favorite; }
    bool hasSong() const { return _song.has_value(); }

    /// A tap: favorites or un-favorites the song.
    Q_INVOKABLE void toggle();

Q_SIGNALS:
    void songChanged();
    void favoriteChanged();

private:
    void _reload();
    QCoro::Task<> _reloadTask(Song song, RequestTicket ticket);
    QCoro::Task<> _toggleTask(Song song, RequestTicket ticket);
    void _show(bool favorite);

    QVariant _songValue;
    std::optional<Song> _song;
    bool _favorite = false;
    /// Raised by every question put to the store; only the answer to the latest one is shown, so
    /// overlapping answers can never leave the heart showing an older state.
    LatestRequest _question;
};
