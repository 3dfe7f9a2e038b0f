// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/podcast_episodes_page_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/episode_downloads.h"
#include "services/episode_resume_store.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/podcast_subscriptions.h"

#include "screens/podcasts_screen_state.h"
#include "screens/screen_playback.h"
#include "widgets/snack_bar_service.h"
#include <QDateTime>

// Holds one show's episode list and answers per-row questions about it: marks, dates,
// descriptions, artwork and downloads. Row methods take an index into _model, check its range and
// then look up details, played and new state by song id. The view's own list fills the model
// first, but for a subscribed show the list held by PodcastSubscriptions replaces it, whichever of
// setShow and setEpisodes comes last. Changes in the player, the language, subscriptions and
// downloads arrive through the connections made here. Since row answers are plain method calls,
// marksRevision and downloadsRevision tell the view when to ask again.
PodcastEpisodesPageState::PodcastEpisodesPageState(QObject* parent) : QObject(parent) {
    PodcastSubscriptions& subs = PodcastSubscriptions::instance();
    connect(&subs, &PodcastSubscriptions::changed, this, &PodcastEpisodesPageState::subscriptionChanged);
    // A refresh that reads the show's feed while the page is open brings its episodes here too.
    connect(&subs, &PodcastSubscriptions::episodesChanged, this, [this](const QString& feed) {
        // An empty feed is ruled out first, since a show without a feed also yields an empty
        // _feed() and the two would compare equal.
        if (!feed.isEmpty() && feed == _feed() && subscribed())
            _takeSubscribedEpisodes();
    });
    // Played marks and resume points change as episodes play.
    connect(&PlayerService::instance(), &PlayerService::currentSongChanged, this, [this] {
        // The set is reloaded before the signal, so rows that re-read their marks in response see
        // the new state.
        _reloadPlayed();
        ++_marksRevision;
        Q_EMIT marksChanged();
    });
    // publishedText formats its date for the current locale, so a language change must make the
    // rows read it again.
    connect(&Localization::instance(), &Localization::localeChanged, this, [this] {
        ++_marksRevision;
        Q_EMIT marksChanged();
    });
    connect(&EpisodeDownloads::instance(), &EpisodeDownloads::changed, this,
            &PodcastEpisodesPageState::downloadsChanged);
    _reloadPlayed();
}

// Both forms are kept: the map is handed back unchanged to the view, the parsed show serves the
// code here. The signals go out before the subscription's episodes are taken, so the title is
// already current when the list changes.
void PodcastEpisodesPageState::setShow(const QVariantMap& show) {
    _showMap = show;
    _show = podcastShowFromMap(show);
    Q_EMIT showChanged();
    Q_EMIT subscriptionChanged();
    PodcastSubscriptions& subs = PodcastSubscriptions::instance();
    if (subscribed()) {
        // What is new is shown as new on this visit, and counts as seen from now on.
        for (int64_t id : subs.newIdsOf(_feed()))
            _newIds.insert(id);
        // Comes after the new ids were copied into _newIds. The rows therefore keep their new mark
        // on this visit although the store now counts them as seen.
        subs.markSeen(_feed());
        if (subs.hasEpisodes(_feed()))
            _takeSubscribedEpisodes();
    }
}

bool PodcastEpisodesPageState::subscribed() const {
    return canSubscribe() && PodcastSubscriptions::instance().isSubscribed(_feed());
}

void PodcastEpisodesPageState::_takeSubscribedEpisodes() {
    const QList<PodcastEpisode> all = PodcastSubscriptions::instance().episodesOf(_feed());
    // Nothing to offer, so the list the view supplied stays in place.
    if (all.isEmpty())
        return;
    QList<Song> songs;
    songs.reserve(all.size());
    // Refilled completely before the model changes, so a row that asks for its description or date
    // finds the matching entry.
    _details.clear();
    for (const PodcastEpisode& e : all) {
        songs << e.song;
        _details.insert(e.song.id, e);
    }
    _model.setSongs(std::move(songs));
    Q_EMIT episodesChanged();
    ++_marksRevision;
    Q_EMIT marksChanged();
}

void PodcastEpisodesPageState::toggleSubscription() {
    if (!canSubscribe())
        return;
    Platform::instance().haptics().selectionClick();
    PodcastSubscriptions& subs = PodcastSubscriptions::instance();
    // Copied before the change, so one value serves the test and the removal.
    const QString feed = _feed().trimmed();
    if (subs.isSubscribed(feed)) {
        subs.unsubscribe(feed);
        SnackBarService::instance().show(Localization::instance().tr(
            QStringLiteral("podcast_unsubscribed"), {{QStringLiteral("title"), _show.title}}));
    } else if (subs.subscribe(_show)) {
        SnackBarService::instance().show(Localization::instance().tr(
            QStringLiteral("podcast_subscribed"), {{QStringLiteral("title"), _show.title}}));
    }
    // Sent even when subscribe() refuses, in which case no snack bar appears; the view then
    // re-reads the actual state.
    Q_EMIT subscriptionChanged();
}

// Details exist only for episodes taken from a subscription. For a list set by the view alone this
// answers null, and date and description come out empty. The pointer leads into _details and must
// not be kept across a call of _takeSubscribedEpisodes.
const PodcastEpisode* PodcastEpisodesPageState::_detail(int index) const {
    const QList<Song>& songs = _model.songs();
    if (index < 0 || index >= songs.size())
        return nullptr;
    const auto it = _details.constFind(songs[index].id);
    return it == _details.constEnd() ? nullptr : &*it;
}

// Rebuilds the set from the preferences, where the ids are stored as decimal strings. A missing
// list counts as empty, and if reading throws, the rows simply show no played marks.
void PodcastEpisodesPageState::_reloadPlayed() {
    _played.clear();
    try {
        for (const QString& id : Platform::instance()
                                     .preferences()
                                     .getStringList(pref_keys::podcastPlayed)
                                     .value_or(QStringList()))
            _played.insert(id.toLongLong());
    } catch (...) {
        // No marks shown; playing is unaffected.
    }
}

// Played wins over new: an episode that arrived with the last refresh loses its new mark as soon
// as it is marked played.
bool PodcastEpisodesPageState::isNew(int index) const {
    const QList<Song>& songs = _model.songs();
    return index >= 0 && index < songs.size() && _newIds.contains(songs[index].id) && !isPlayed(index);
}

bool PodcastEpisodesPageState::isPlayed(int index) const {
    const QList<Song>& songs = _model.songs();
    return index >= 0 && index < songs.size() && _played.contains(songs[index].id);
}

qint64 PodcastEpisodesPageState::resumePosition(int index) const {
    const QList<Song>& songs = _model.songs();
    // A played episode answers -1 without asking the store, so a position left there is not shown.
    if (index < 0 || index >= songs.size() || isPlayed(index))
        return -1;
    const auto at = EpisodeResumeStore::instance().positionFor(songs[index].id);
    return at ? qint64(at->count()) : -1;
}

QString PodcastEpisodesPageState::publishedText(int index) const {
    const PodcastEpisode* e = _detail(index);
    if (!e || e->publishedMs <= 0)
        return {};
    // The day is taken in UTC, so it is the same in every time zone. An episode published at 23:30
    // UTC keeps that day even where the local clock is already past midnight.
    const QDate day = QDateTime::fromMSecsSinceEpoch(e->publishedMs, Qt::UTC).date();
    return QLocale(Localization::instance().locale()).toString(day, QLocale::ShortFormat);
}

QString PodcastEpisodesPageState::description(int index) const {
    const PodcastEpisode* e = _detail(index);
    return e ? e->description : QString();
}

// Line breaks become spaces one for one, so the length is unchanged. A text of 140 characters is
// returned whole; one of 141 is cut to 140, loses any space at the cut and gets an ellipsis.
QString PodcastEpisodesPageState::shortDescription(int index) const {
    QString text = description(index);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() <= kShortDescription)
        return text;
    return text.left(kShortDescription).trimmed() + QStringLiteral("…");
}

void PodcastEpisodesPageState::togglePlayed(int index) {
    const QList<Song>& songs = _model.songs();
    if (index < 0 || index >= songs.size())
        return;
    Platform::instance().haptics().selectionClick();
    // isPlayed still answers from the old set here, so its negation is the state wanted. The set
    // is then read back from the preferences instead of being edited in place.
    EpisodeResumeStore::instance().setPlayed(songs[index].id, !isPlayed(index));
    _reloadPlayed();
    ++_marksRevision;
    Q_EMIT marksChanged();
}

QVariantList PodcastEpisodesPageState::episodesVariant() const {
    QVariantList out;
    for (const Song& song : _model.songs())
        out << QVariant::fromValue(song);
    return out;
}

// Values that do not convert to Song are dropped, so row numbers can differ from positions in the
// given list.
void PodcastEpisodesPageState::setEpisodes(const QVariantList& episodes) {
    QList<Song> songs;
    songs.reserve(episodes.size());
    for (const QVariant& v : episodes)
        if (v.canConvert<Song>())
            songs << v.value<Song>();
    _model.setSongs(std::move(songs));
    Q_EMIT episodesChanged();
    // The subscription's list has the last word, and it also brings the details that plain songs
    // lack.
    if (subscribed() && PodcastSubscriptions::instance().hasEpisodes(_feed()))
        _takeSubscribedEpisodes();
}

// Works in whole seconds, rounded down. 3725000 ms is 3725 s: 1 hour, 62 % 60 = 2 minutes and 5
// seconds, giving "1:02:05". 754999 ms gives "12:34", without an hours part.
QString PodcastEpisodesPageState::_fmt(int64_t durationMs) {
    const int64_t totalSeconds = durationMs / 1000;
    const int64_t hours = totalSeconds / 3600;
    const int64_t minutes = (totalSeconds / 60) % 60;
    const int64_t seconds = totalSeconds % 60;
    const QString mmss =
        QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return hours < 1 ? mmss : QString::number(hours) + QLatin1Char(':') + mmss;
}

// A duration below 1 counts as unknown and gives an empty text, not "00:00".
QString PodcastEpisodesPageState::durationText(int index) const {
    const QList<Song> songs = _model.songs();
    if (index < 0 || index >= songs.size() || songs[index].duration < 1)
        return {};
    return _fmt(songs[index].duration);
}

// An empty artwork address is treated like a missing one. An index out of range also gets the
// show's cover, or an empty string if it has none.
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
    // next() makes this the latest request, which turns the tickets of earlier taps false. When
    // two rows are tapped quickly, only the second may report a failure.
    const RequestTicket ticket = _playRequest.next();
    ++_playCounter;
    Q_EMIT playCounterChanged();
    // The whole list is queued with index as the starting row. After this await the page may be
    // gone, so the ticket is tested before the message is shown.
    const QString failure = co_await screen_playback::playQueueOrMessage(_model.songs(), index);
    // Gone, or another tap since: this failure is no longer news.
    if (!failure.isEmpty() && ticket)
        SnackBarService::instance().show(failure, SnackBarService::Error);
}

int PodcastEpisodesPageState::downloadsRevision() const {
    return EpisodeDownloads::instance().revision();
}

// The number is the enum's value cast to int, so the order of EpisodeDownloads::State matters to
// the view. A row out of range reads as not downloaded.
int PodcastEpisodesPageState::downloadState(int index) const {
    const QList<Song>& songs = _model.songs();
    if (index < 0 || index >= songs.size())
        return 0;
    return int(EpisodeDownloads::instance().stateOf(songs[index]));
}

// A row out of range gives the same -1 as an unknown size.
double PodcastEpisodesPageState::downloadProgress(int index) const {
    const QList<Song>& songs = _model.songs();
    if (index < 0 || index >= songs.size())
        return -1;
    return EpisodeDownloads::instance().progressOf(songs[index]);
}

void PodcastEpisodesPageState::toggleDownload(int index) {
    const QList<Song>& songs = _model.songs();
    if (index < 0 || index >= songs.size())
        return;
    Platform::instance().haptics().selectionClick();
    EpisodeDownloads& downloads = EpisodeDownloads::instance();
    // Copied, because the calls below can outlast this row's place in the model, which a refresh
    // may replace.
    const Song song = songs[index];
    switch (downloads.stateOf(song)) {
    case EpisodeDownloads::State::downloading:
        downloads.cancel(song);
        break;
    case EpisodeDownloads::State::downloaded: {
        // Deleting can fail; the outcome's message is shown if there is one, in the error style
        // only when ok is false.
        const EpisodeDownloads::Outcome outcome = downloads.remove(song);
        if (!outcome.message.isEmpty())
            SnackBarService::instance().show(outcome.message,
                                             outcome.ok ? SnackBarService::Neutral : SnackBarService::Error);
        break;
    }
    case EpisodeDownloads::State::none:
        fireAndForget(_download(song), QStringLiteral("Episode download failed: "));
        break;
    }
}

// Static and given its own copy of the song, so its frame holds no pointer to the page and leaving
// the page does not disturb it.
QCoro::Task<> PodcastEpisodesPageState::_download(Song song) {
    // The download outlives the page: it touches nothing of the page once started.
    const EpisodeDownloads::Outcome outcome = co_await EpisodeDownloads::instance().download(std::move(song));
    if (!outcome.message.isEmpty())
        SnackBarService::instance().show(outcome.message,
                                         outcome.ok ? SnackBarService::Success : SnackBarService::Error);
}
