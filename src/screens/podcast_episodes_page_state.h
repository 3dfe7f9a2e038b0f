// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/podcast_show.h"
#include "models/song.h"
#include "platform/latest_request.h"
#include "screens/song_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

/**
 * @brief The episodes page of one show: the show and its episodes, both fixed when the page opens.
 * A tap plays the whole episode list from that row, so next and previous walk the show.
 */
class PodcastEpisodesPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The show as PodcastsScreenState passes it (its map form).
    Q_PROPERTY(QVariantMap show READ show WRITE setShow NOTIFY showChanged)
    /// The episodes (Song values), set once by the view.
    Q_PROPERTY(QVariantList episodes READ episodesVariant WRITE setEpisodes NOTIFY episodesChanged)
    Q_PROPERTY(QString title READ title NOTIFY showChanged)
    Q_PROPERTY(SongListModel* model READ model CONSTANT)
    Q_PROPERTY(int playCounter READ playCounter NOTIFY playCounterChanged)

public:
    explicit PodcastEpisodesPageState(QObject* parent = nullptr);

    QVariantMap show() const { return _showMap; }
    void setShow(const QVariantMap& show);
    QVariantList episodesVariant() const;
    void setEpisodes(const QVariantList& episodes);
    QList<Song> episodes() const { return _model.songs(); }
    QString title() const { return _show.title; }
    SongListModel* model() { return &_model; }
    int playCounter() const { return _playCounter; }

    /// The row's duration as "mm:ss" or "h:mm:ss"; empty when unknown (the view shows its fallback).
    Q_INVOKABLE QString durationText(int index) const;
    /// The row's cover: the episode's own, else the show's.
    Q_INVOKABLE QString artworkFor(int index) const;
    /// A tap (or Enter) on row @p index.
    Q_INVOKABLE void play(int index);

    static QString _fmt(int64_t durationMs);
    QCoro::Task<> _play(int index);

Q_SIGNALS:
    void showChanged();
    void episodesChanged();
    void playCounterChanged();

private:
    QVariantMap _showMap;
    PodcastShow _show;
    SongListModel _model;
    int _playCounter = 0;
    LatestRequest _playRequest;
};
