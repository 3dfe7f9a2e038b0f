// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/podcast_episode.h"
#include "models/podcast_show.h"
#include "models/song.h"
#include "platform/latest_request.h"
#include "screens/song_list_model.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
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
    /// The show names a feed, so it can be subscribed to.
    Q_PROPERTY(bool canSubscribe READ canSubscribe NOTIFY showChanged)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY subscriptionChanged)
    /// Raised whenever a row's marks (new, played, resume point) may have changed; rows re-read them.
    Q_PROPERTY(int marksRevision READ marksRevision NOTIFY marksChanged)
    /// Raised whenever a row's download starts, moves on, ends or is deleted.
    Q_PROPERTY(int downloadsRevision READ downloadsRevision NOTIFY downloadsChanged)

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
    /// A position in the episode ("mm:ss" or "h:mm:ss").
    Q_INVOKABLE QString positionText(qint64 positionMs) const { return _fmt(positionMs); }
    /// The row's cover: the episode's own, else the show's.
    Q_INVOKABLE QString artworkFor(int index) const;
    /// A tap (or Enter) on row @p index.
    Q_INVOKABLE void play(int index);

    bool canSubscribe() const { return _show.feedUrl && !_show.feedUrl->trimmed().isEmpty(); }
    bool subscribed() const;
    int marksRevision() const { return _marksRevision; }
    /// Subscribes to the show, or unsubscribes, and says so in a snack bar.
    Q_INVOKABLE void toggleSubscription();
    /// The row arrived with a refresh since the listener last opened the show.
    Q_INVOKABLE bool isNew(int index) const;
    Q_INVOKABLE bool isPlayed(int index) const;
    /// Where the row's episode was left ("12:05 left of 45:10" style text is the view's); -1 when
    /// it was not started or is finished.
    Q_INVOKABLE qint64 resumePosition(int index) const;
    /// The row's publication date in the current language; empty when the feed gives none.
    Q_INVOKABLE QString publishedText(int index) const;
    /// The row's description, plain text; empty when there is none.
    Q_INVOKABLE QString description(int index) const;
    /// The first lines of the description, for the collapsed row.
    Q_INVOKABLE QString shortDescription(int index) const;
    /// Marks the row played (or, when it is, not played).
    Q_INVOKABLE void togglePlayed(int index);
    static constexpr int kShortDescription = 140;

    int downloadsRevision() const;
    /// 0 not downloaded, 1 downloading, 2 on disk (EpisodeDownloads::State).
    Q_INVOKABLE int downloadState(int index) const;
    /// 0..1 while the row downloads; -1 when its size is not known yet.
    Q_INVOKABLE double downloadProgress(int index) const;
    /// The row's one download button: download, cancel the download, or delete the file.
    Q_INVOKABLE void toggleDownload(int index);
    static QCoro::Task<> _download(Song song);

    static QString _fmt(int64_t durationMs);
    QCoro::Task<> _play(int index);

Q_SIGNALS:
    void showChanged();
    void episodesChanged();
    void playCounterChanged();
    void subscriptionChanged();
    void marksChanged();
    void downloadsChanged();

private:
    /// A subscribed show lists every episode of its feed as the last refresh read it.
    void _takeSubscribedEpisodes();
    const PodcastEpisode* _detail(int index) const;
    void _reloadPlayed();
    QString _feed() const { return _show.feedUrl.value_or(QString()); }

    QHash<int64_t, PodcastEpisode> _details;
    QSet<int64_t> _newIds;
    QSet<int64_t> _played;
    int _marksRevision = 0;
    QVariantMap _showMap;
    PodcastShow _show;
    SongListModel _model;
    int _playCounter = 0;
    LatestRequest _playRequest;
};
