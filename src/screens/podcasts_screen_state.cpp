// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/podcasts_screen_state.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "services/localization.h"
#include "services/opml.h"
#include "services/podcast_service.h"
#include "services/podcast_subscriptions.h"
#include "widgets/snack_bar_service.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <utility>

// Runs the podcast search, opens shows with their episodes, and moves subscriptions in and out as
// OPML files. Shows cross to the view as maps, made and read by the two free functions here, and
// an opened show leaves through showOpened together with its episodes as Song values. Searches
// overlap freely and only the latest may change the list, while opening is one at a time, guarded
// by _opening. Public slots start coroutines through fireAndForget; those that use this object
// after waiting first check a ticket or a QPointer. An export onto an existing file pauses in
// _pendingExport until answerReplace is called.
QVariantMap podcastShowToMap(const PodcastShow& show) {
    return {{QStringLiteral("id"), show.id},
            {QStringLiteral("title"), show.title},
            {QStringLiteral("artistName"), show.artistName},
            {QStringLiteral("artworkUrl"), show.artworkUrl.value_or(QString())},
            {QStringLiteral("feedUrl"), show.feedUrl.value_or(QString())},
            {QStringLiteral("artworkId"), double(PodcastsScreenState::showArtworkId(show))}};
}

// Reverses podcastShowToMap, where an unset artwork or feed address was written as an empty
// string; an empty string therefore leaves the optional unset. A missing artistName keeps the
// default of PodcastShow. The artworkId entry is not read, since it can be computed from the id
// again.
PodcastShow podcastShowFromMap(const QVariantMap& map) {
    PodcastShow show;
    show.id = map.value(QStringLiteral("id")).toString();
    show.title = map.value(QStringLiteral("title")).toString();
    show.artistName = map.value(QStringLiteral("artistName"), show.artistName).toString();
    const QString art = map.value(QStringLiteral("artworkUrl")).toString();
    if (!art.isEmpty())
        show.artworkUrl = art;
    const QString feed = map.value(QStringLiteral("feedUrl")).toString();
    if (!feed.isEmpty())
        show.feedUrl = feed;
    return show;
}

PodcastsScreenState::PodcastsScreenState(QObject* parent) : QObject(parent) {
    // The error text is translated here, so a new language must re-read it.
    connect(&Localization::instance(), &Localization::localeChanged, this, &PodcastsScreenState::changed);
}

PodcastsScreenState::~PodcastsScreenState() = default;

// Only the key is stored, and the text is looked up at each call, so it follows the current
// language. An empty key means there is no error.
QString PodcastsScreenState::errorText() const {
    return _errorKey.isEmpty() ? QString() : Localization::instance().tr(_errorKey);
}

// The prefix keeps shows apart from other ids made by the same function: a show with id "42" is
// computed from "show:42", not from "42".
int64_t PodcastsScreenState::showArtworkId(const PodcastShow& show) {
    return Song::remoteIdFor(QStringLiteral("show:") + show.id);
}

void PodcastsScreenState::setShown(bool shown) {
    if (shown == _shown)
        return;
    _shown = shown;
    Q_EMIT shownChanged();
    if (_shown && !_started) {
        // Set before the search starts, so hiding and showing the tab again keeps the results
        // instead of repeating the first query.
        _started = true;
        fireAndForget(_search(QString::fromLatin1(kFirstQuery)), QStringLiteral("Podcast search failed: "));
    }
}

// Only stores the text; a query is sent by search(), not by typing.
void PodcastsScreenState::setSearchText(const QString& text) {
    if (text == _searchText)
        return;
    _searchText = text;
    Q_EMIT searchTextChanged();
}

QVariantList PodcastsScreenState::showsVariant() const {
    QVariantList out;
    out.reserve(_shows.size());
    for (const PodcastShow& show : _shows)
        out << podcastShowToMap(show);
    return out;
}

void PodcastsScreenState::search(const QString& text) {
    fireAndForget(_search(text), QStringLiteral("Podcast search failed: "));
}

void PodcastsScreenState::retry() {
    Platform::instance().haptics().selectionClick();
    fireAndForget(_search(QStringLiteral("music")), QStringLiteral("Podcast search failed: "));
}

void PodcastsScreenState::openShow(int index) {
    // A tap is ignored while another show is still loading, so two pages cannot open from two
    // quick taps.
    if (index < 0 || index >= _shows.size() || _opening)
        return;
    Platform::instance().haptics().selectionClick();
    // The coroutine takes the show by value, so a search that replaces _shows during the wait does
    // not affect it.
    fireAndForget(_openShow(_shows[index]), QStringLiteral("Podcast open failed: "));
}

void PodcastsScreenState::setOpening(bool opening) {
    if (opening == _opening)
        return;
    _opening = opening;
    Q_EMIT openingChanged();
}

QCoro::Task<> PodcastsScreenState::_search(QString text) {
    // Turns the tickets of earlier searches false, so their answers are dropped even if they
    // arrive after this one's.
    const RequestTicket ticket = _searchRequest.next();
    _loading = true;
    _errorKey.clear();
    // Counts the searches still waiting, superseded ones included. It goes down again below, once
    // the owner is known to be alive and before the check for a newer search.
    ++_searchesRunning;
    Q_EMIT changed();

    QList<PodcastShow> answer;
    bool failed = false;
    try {
        answer = co_await PodcastService::instance().searchShows(text);
    } catch (...) {
        // The failure is only noted here; whether it is shown depends on the ticket. The leading
        // :: picks the free function, since the member errorText() hides it.
        debugLog(QStringLiteral("Podcast search failed: ") + ::errorText(std::current_exception()));
        failed = true;
    }
    // Must come before any member is touched, because the object may have been destroyed during
    // the wait. The plain ticket test further down would not tell a dead owner from a newer
    // search.
    if (!ticket.ownerAlive())
        co_return;
    --_searchesRunning;
    // A newer search is on its way: its answer belongs to what the field shows now.
    if (!ticket) {
        // _loading, _errorKey and _shows belong to the newer search now and are left alone. The
        // signal is still sent, so a superseded search also reports its end.
        Q_EMIT searchFinished();
        co_return;
    }
    // On failure the earlier shows stay in _shows and only the error key is set. On success the
    // key is already empty, as it was cleared at the start.
    if (failed)
        _errorKey = QStringLiteral("error_load_podcasts");
    else
        _shows = std::move(answer);
    _loading = false;
    Q_EMIT changed();
    Q_EMIT searchFinished();
}

QCoro::Task<> PodcastsScreenState::_openShow(PodcastShow show) {
    // A lifetime ticket is enough here, unlike in the search: _opening lets only one opening run,
    // so no newer one can replace it.
    const RequestTicket alive = _lifetime.ticket();
    setOpening(true);
    QList<Song> episodes;
    bool failed = false;
    try {
        episodes = co_await PodcastService::instance().episodesForShow(show);
    } catch (...) {
        debugLog(QStringLiteral("Podcast episodes failed: ") + ::errorText(std::current_exception()));
        failed = true;
    }
    if (!alive)
        co_return;
    // Cleared before the outcome is examined, so each of the exits below leaves the list ready for
    // another tap.
    setOpening(false);
    if (failed) {
        SnackBarService::instance().show(Localization::instance().tr(QStringLiteral("error_load_episodes")),
                                         SnackBarService::Error);
        co_return;
    }
    // A show without playable episodes opens no page; the user stays on the list and gets a
    // message.
    if (episodes.isEmpty()) {
        SnackBarService::instance().show(
            Localization::instance().tr(QStringLiteral("error_no_playable_episodes")),
            SnackBarService::Error);
        co_return;
    }
    _emitOpened(show, episodes);
}

// The songs are wrapped as QVariant values, the form that the episodes property of
// PodcastEpisodesPageState reads back.
void PodcastsScreenState::_emitOpened(const PodcastShow& show, const QList<Song>& episodes) {
    QVariantList list;
    list.reserve(episodes.size());
    for (const Song& episode : episodes)
        list << QVariant::fromValue(episode);
    Q_EMIT showOpened(podcastShowToMap(show), list);
}

void PodcastsScreenState::openSubscribed(int index) {
    // Works on a snapshot of the subscriptions, so the index is checked against the same list it
    // is used on.
    const QList<PodcastSubscription> subs = PodcastSubscriptions::instance().subscriptions();
    if (index < 0 || index >= subs.size() || _opening)
        return;
    Platform::instance().haptics().selectionClick();
    fireAndForget(_openSubscribed(subs[index].show), QStringLiteral("Podcast open failed: "));
}

QCoro::Task<> PodcastsScreenState::_openSubscribed(PodcastShow show) {
    const RequestTicket alive = _lifetime.ticket();
    PodcastSubscriptions& subs = PodcastSubscriptions::instance();
    const QString feed = show.feedUrl.value_or(QString());
    // With episodes already held the page opens at once, without network use or a busy state. Only
    // a subscription that has none yet waits for a refresh.
    if (!subs.hasEpisodes(feed)) {
        setOpening(true);
        co_await subs.refresh(feed);
        if (!alive)
            co_return;
        setOpening(false);
    }
    QList<Song> episodes;
    for (const PodcastEpisode& episode : subs.episodesOf(feed))
        episodes.append(episode.song);
    if (episodes.isEmpty()) {
        // Tells two empty results apart: a feed marked unavailable gets the loading error, while a
        // feed that was read but holds nothing playable gets the other text.
        const std::optional<PodcastSubscription> sub = subs.subscription(feed);
        SnackBarService::instance().show(
            Localization::instance().tr(sub && sub->unavailable
                                            ? QStringLiteral("error_load_episodes")
                                            : QStringLiteral("error_no_playable_episodes")),
            SnackBarService::Error);
        co_return;
    }
    // Read again after the possible refresh, so the page gets the show as the store has it now. If
    // the subscription has gone meanwhile, the show passed in is used.
    if (const std::optional<PodcastSubscription> sub = subs.subscription(feed))
        show = sub->show;
    _emitOpened(show, episodes);
}

namespace {

// Written in lower case because the drop checks convert a file's suffix to lower case before they
// look it up here.
const QStringList kOpmlExtensions = {QStringLiteral("opml"), QStringLiteral("xml")};

} // namespace

void PodcastsScreenState::importOpml() {
    // The pointer travels as a parameter, not as a capture, so it lives in the coroutine frame.
    // QPointer turns null if this object is destroyed while the file dialog is open, which is
    // tested after the await.
    fireAndForget(
        [](QPointer<PodcastsScreenState> self) -> QCoro::Task<> {
            const auto picked = co_await Platform::instance().filePicker().pickFiles(
                translated("opml_import"), true, kOpmlExtensions, translated("opml_files_filter"));
            if (!self || !picked)
                co_return;
            QStringList paths;
            for (const PickedFile& f : *picked)
                if (f.path)
                    paths.append(*f.path);
            co_await self->importOpmlFiles(paths);
        }(this),
        QStringLiteral("OPML import failed: "));
}

// One fitting file is enough to accept a drop; importDropped applies the same test to each address
// and passes over the rest. "feeds.OPML" fits, as its suffix becomes "opml", while a web address
// does not, whatever its ending.
bool PodcastsScreenState::acceptsDrop(const QList<QUrl>& urls) const {
    for (const QUrl& url : urls)
        if (url.isLocalFile() && kOpmlExtensions.contains(QFileInfo(url.fileName()).suffix().toLower()))
            return true;
    return false;
}

void PodcastsScreenState::importDropped(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && kOpmlExtensions.contains(QFileInfo(url.fileName()).suffix().toLower()))
            paths.append(url.toLocalFile());
    if (!paths.isEmpty())
        fireAndForget(importOpmlFiles(paths), QStringLiteral("OPML import failed: "));
}

// The files are handled one after another, each with its own message. The body has no co_await,
// and the closing co_return is what makes it a coroutine that callers can await.
QCoro::Task<> PodcastsScreenState::importOpmlFiles(QStringList paths) {
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        try {
            QFile file(path);
            // Thrown into this function's own catch, so a file that cannot be opened, is too large
            // or does not parse ends in the same message. The exact cause goes to the log.
            if (!file.open(QIODevice::ReadOnly))
                throw OpmlFormatError(file.errorString());
            if (file.size() > opml::kMaxBytes)
                throw OpmlFormatError(QStringLiteral("too large"));
            // The read is capped as well as the size check, so a file that grows in between brings
            // in at most one byte more than the limit.
            const QList<opml::Feed> feeds = opml::parse(file.read(opml::kMaxBytes + 1));
            // The result decides the message: a count above 0 selects the plural form, anything
            // else gives the neutral notice that nothing was new.
            const int added = PodcastSubscriptions::instance().importFeeds(feeds);
            if (added > 0)
                SnackBarService::instance().show(
                    Localization::instance().plural(QStringLiteral("opml_imported"), added,
                                                    {{QStringLiteral("name"), name}}),
                    SnackBarService::Success);
            else
                SnackBarService::instance().show(
                    translated("opml_nothing_new", {{QStringLiteral("name"), name}}));
        } catch (...) {
            debugLog(QStringLiteral("OPML import failed: ") + name + QStringLiteral(": ") +
                     ::errorText(std::current_exception()));
            SnackBarService::instance().show(
                translated("opml_import_failed", {{QStringLiteral("name"), name}}), SnackBarService::Error);
        }
    }
    co_return;
}

void PodcastsScreenState::exportOpml() {
    fireAndForget(
        [](QPointer<PodcastsScreenState> self) -> QCoro::Task<> {
            const auto path = co_await Platform::instance().filePicker().saveFile(
                translated("opml_export"), QStringLiteral("tembro-podcasts.opml"), kOpmlExtensions,
                translated("opml_files_filter"));
            if (!self || !path || path->trimmed().isEmpty())
                co_return;
            const QFileInfo target(*path);
            // The second test catches a symbolic link whose target is missing, for which exists()
            // answers false.
            if (target.exists() || target.isSymLink()) {
                // Stored before the signal, because a directly connected handler may call
                // answerReplace at once.
                self->_pendingExport = *path;
                Q_EMIT self->replaceRequested(target.fileName());
                co_return;
            }
            self->exportTo(*path);
        }(this),
        QStringLiteral("OPML export failed: "));
}

void PodcastsScreenState::answerReplace(bool replace) {
    // The path is cleared for either answer, so it is used at most once. A later answer without a
    // new request finds it empty and does nothing.
    const QString path = std::exchange(_pendingExport, QString());
    if (replace && !path.isEmpty())
        exportTo(path);
}

bool PodcastsScreenState::exportTo(const QString& path) {
    // Written whole or not at all, like a playlist file.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure. Without a successful commit()
    // QSaveFile leaves the file at the path as it was. The subscriptions are collected here, so a
    // replaced file gets their state at the time of the answer, not of the dialog.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(opml::write(PodcastSubscriptions::instance().exportFeeds(),
                                                QStringLiteral("Tembro Player"))) >= 0 &&
                         file.commit();
    if (!written) {
        debugLog(QStringLiteral("OPML export failed: ") + file.errorString());
        SnackBarService::instance().show(translated("opml_export_failed"), SnackBarService::Error);
        return false;
    }
    SnackBarService::instance().show(translated("opml_exported", {{QStringLiteral("path"), path}}),
                                     SnackBarService::Success);
    return true;
}
