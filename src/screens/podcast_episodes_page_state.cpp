// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/podcast_episodes_page_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "screens/podcasts_screen_state.h"
#include "screens/screen_playback.h"
#include "widgets/snack_bar_service.h"

PodcastEpisodesPageState::PodcastEpisodesPageState(QObject* parent) : QObject(parent) {}

void PodcastEpisodesPageState::setShow(const QVariantMap& show) {
    _showMap = show;
    _show = podcastShowFromMap(show);
    Q_EMIT showChanged();
}

QVariantList PodcastEpisodesPageState::episodesVariant() const {
    QVariantList out;
    for (const Song& song : _model.songs())
        out << QVariant::fromValue(song);
    return out;
}

void PodcastEpisodesPageState::setEpisodes(const QVariantList& episodes) {
    QList<Song> songs;
    songs.reserve(episodes.size());
    for (const QVariant& v : episodes)
        if (v.canConvert<Song>())
            songs << v.value<Song>();
    _model.setSongs(std::move(songs));
    Q_EMIT episodesChanged();
}

QString PodcastEpisodesPageState::_fmt(int64_t durationMs) {
    const int64_t totalSeconds = durationMs / 1000;
    const int64_t hours = totalSeconds / 3600;
    const int64_t minutes = (totalSeconds / 60) % 60;
    const int64_t seconds = totalSeconds % 60;
    const QString mmss =
        QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return hours < 1 ? mmss : QString::number(hours) + QLatin1Char(':') + mmss;
}

QString PodcastEpisodesPageState::durationText(int index) const {
    const QList<Song> songs = _model.songs();
    if (index < 0 || index >= songs.size() || songs[index].duration < 1)
        return {};
    return _fmt(songs[index].duration);
}

QString PodcastEpisodesPageState::artworkFor(int index) const {
    const QList<Song> songs = _model.songs();
    if (index >= 0 && index < songs.size() && songs[index].artworkUrl && !songs[index].artworkUrl->isEmpty())
        return *songs[index].artworkUrl;
    return _show.artworkUrl.value_or(QString());
}

void PodcastEpisodesPageState::play(int index) {
    if (index < 0 || index >= _model.count())
        return;
    Platform::instance().haptics().selectionClick();
    fireAndForget(_play(index), QStringLiteral("Podcast play failed: "));
}

QCoro::Task<> PodcastEpisodesPageState::_play(int index) {
    const RequestTicket ticket = _playRequest.next();
    ++_playCounter;
    Q_EMIT playCounterChanged();
    const QString failure = co_await screen_playback::playQueueOrMessage(_model.songs(), index);
    // Gone, or another tap since: this failure is no longer news.
    if (!failure.isEmpty() && ticket)
        SnackBarService::instance().show(failure, SnackBarService::Error);
}
