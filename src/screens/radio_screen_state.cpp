// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/radio_screen_state.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "screens/screen_playback.h"
#include "services/custom_stations.h"
#include "services/localization.h"
#include "services/radio_service.h"
#include "widgets/snack_bar_service.h"

// Turns chip presses, submitted searches and station taps into coroutines started with
// fireAndForget, and reports progress through signals. Popular, genre and search requests all end
// in _load, which publishes the loading state first, then awaits RadioService and writes the
// stations or an error key if no newer list request was made. Playback takes its tickets from a
// separate source, so starting a station never makes a running list load stale. Added stations
// live in CustomStations and are played from there, without touching the shown list.
const QStringList& RadioScreenState::genreTags() {
    static const QStringList tags = {QStringLiteral("pop"),        QStringLiteral("rock"),
                                     QStringLiteral("jazz"),       QStringLiteral("classical"),
                                     QStringLiteral("electronic"), QStringLiteral("news"),
                                     QStringLiteral("bollywood"),  QStringLiteral("hiphop")};
    return tags;
}

RadioScreenState::RadioScreenState(QObject* parent) : QObject(parent) {
    // The error text is translated here, so a new language must re-read it.
    connect(&Localization::instance(), &Localization::localeChanged, this, &RadioScreenState::changed);
}

RadioScreenState::~RadioScreenState() = default;

// _started is set once and not reset, so hiding the tab and showing it again keeps the present
// list. After a failed first load, another one takes an explicit call such as loadPopular.
void RadioScreenState::setShown(bool shown) {
    if (shown == _shown)
        return;
    _shown = shown;
    Q_EMIT shownChanged();
    if (_shown && !_started) {
        _started = true;
        fireAndForget(_loadPopular(), QStringLiteral("Radio load failed: "));
    }
}

// Unchanged text emits nothing, so a view that writes back the text it was just told about does
// not start a loop.
void RadioScreenState::setSearchText(const QString& text) {
    if (text == _searchText)
        return;
    _searchText = text;
    Q_EMIT searchTextChanged();
}

QString RadioScreenState::errorText() const {
    return _errorKey.isEmpty() ? QString() : Localization::instance().tr(_errorKey, _errorArgs);
}

QVariantList RadioScreenState::chips() const {
    QVariantList out{QVariantMap{{QStringLiteral("tag"), QString()},
                                 {QStringLiteral("labelKey"), QStringLiteral("radio_popular")}}};
    // The order here must stay that of genreTags, because _byTag computes the lit chip from a
    // tag's position there. Each tag also needs its own translation: "jazz" is looked up as
    // "radio_tag_jazz".
    for (const QString& tag : genreTags())
        out << QVariantMap{{QStringLiteral("tag"), tag},
                           {QStringLiteral("labelKey"), QStringLiteral("radio_tag_") + tag}};
    return out;
}

void RadioScreenState::loadPopular() {
    Platform::instance().haptics().selectionClick();
    fireAndForget(_loadPopular(), QStringLiteral("Radio load failed: "));
}

void RadioScreenState::selectTag(const QString& tag) {
    Platform::instance().haptics().selectionClick();
    fireAndForget(_byTag(tag), QStringLiteral("Radio load failed: "));
}

void RadioScreenState::search(const QString& text) {
    fireAndForget(_search(text), QStringLiteral("Radio load failed: "));
}

void RadioScreenState::play(int index) {
    if (index < 0 || index >= _stations.count())
        return;
    Platform::instance().haptics().selectionClick();
    fireAndForget(_play(index), QStringLiteral("Radio play failed: "));
}

QCoro::Task<> RadioScreenState::_loadPopular() {
    co_await _load(ListKind::popular, QString(), 0);
}

QCoro::Task<> RadioScreenState::_byTag(QString tag) {
    setSearchText(QString());
    // Position 0 belongs to the popular chip, so genres are shifted by one: "jazz" is at index 2
    // and lights chip 3. An unknown tag gives -1 from indexOf, which becomes 0 here and is passed
    // on as -1, so no chip lights up.
    const int chip = int(genreTags().indexOf(tag)) + 1;
    co_await _load(ListKind::tag, tag, chip > 0 ? chip : -1);
}

QCoro::Task<> RadioScreenState::_search(QString text) {
    // A blank search shows the popular list, so its chip lights up.
    co_await _load(ListKind::search, text, text.trimmed().isEmpty() ? 0 : -1);
}

// The argument is taken by value because the coroutine outlives the call: its frame keeps the
// copy, where a reference could dangle after the first suspension.
QCoro::Task<> RadioScreenState::_load(ListKind kind, QString argument, int chip) {
    const RequestTicket ticket = _listRequest.next();
    // The pressed chip lights up at once, not when a slow mirror finally answers.
    _activeChip = chip;
    _loading = true;
    _errorKey.clear();
    _errorArgs.clear();
    ++_loadsRunning;
    Q_EMIT changed();

    // The outcome is gathered in locals and reaches the members after the ticket checks below, so
    // a late answer cannot overwrite a newer one.
    QList<Song> answer;
    QString errorKey;
    QVariantMap errorArgs;
    RadioService& radio = RadioService::instance();
    try {
        switch (kind) {
        case ListKind::popular:
            answer = co_await radio.popular();
            break;
        case ListKind::tag:
            answer = co_await radio.byTag(argument);
            break;
        case ListKind::search:
            answer = co_await radio.search(argument);
            break;
        }
    } catch (...) {
        debugLog(QStringLiteral("Radio load failed: ") + ::errorText(std::current_exception()));
        switch (kind) {
        case ListKind::popular:
            errorKey = QStringLiteral("error_load_radio");
            break;
        case ListKind::tag:
            errorKey = QStringLiteral("error_load_tag_stations");
            errorArgs.insert(QStringLiteral("tag"), argument);
            break;
        case ListKind::search:
            errorKey = QStringLiteral("error_search_failed");
            break;
        }
    }
    // The page may be destroyed during the await. This test has to come before any member is
    // touched, the counter included.
    if (!ticket.ownerAlive())
        co_return;
    // Counted down before the stale check, since a superseded load has ended too. Otherwise the
    // counter would never return to zero after overlapping loads.
    --_loadsRunning;
    // A newer request is on its way: its answer decides what is shown.
    if (!ticket) {
        Q_EMIT loadFinished();
        co_return;
    }
    // A failed load leaves the earlier stations in the model, and the error is set beside them.
    if (errorKey.isEmpty())
        _stations.setSongs(std::move(answer));
    _errorKey = errorKey;
    _errorArgs = errorArgs;
    _loading = false;
    Q_EMIT changed();
    Q_EMIT loadFinished();
}

QCoro::Task<> RadioScreenState::_play(int index) {
    const RequestTicket ticket = _playRequest.next();
    // Raised before the outcome is known, so it counts attempts to play, failed ones included.
    ++_playCounter;
    Q_EMIT playCounterChanged();
    const QString failure = co_await screen_playback::playQueueOrMessage(_stations.songs(), index);
    // A tap on another station meanwhile makes this failure old news.
    if (!failure.isEmpty() && ticket)
        SnackBarService::instance().show(failure, SnackBarService::Error);
}

void RadioScreenState::addStation(const QString& address) {
    if (address.trimmed().isEmpty())
        return;
    fireAndForget(_addStation(address), QStringLiteral("Add station failed: "));
}

// Nothing of this object is used after the await, only locals and the services' singletons, so the
// outcome can be told even when the page is gone by then. The user reads a general failure message
// while the cause goes to the debug log.
QCoro::Task<> RadioScreenState::_addStation(QString address) {
    try {
        const Song station = co_await CustomStations::instance().add(address.trimmed());
        SnackBarService::instance().show(
            Localization::instance().tr(QStringLiteral("radio_station_added"),
                                        {{QStringLiteral("title"), station.title}}),
            SnackBarService::Success);
    } catch (...) {
        debugLog(QStringLiteral("Add station failed: ") + ::errorText(std::current_exception()));
        SnackBarService::instance().show(
            Localization::instance().tr(QStringLiteral("radio_station_add_failed")), SnackBarService::Error);
    }
}

void RadioScreenState::playMyStation(int index) {
    // One copy serves both the bounds check and the queue, so the index stays valid for the list
    // that is played even if the stations change meanwhile.
    const QList<Song> mine = CustomStations::instance().stations();
    if (index < 0 || index >= mine.size())
        return;
    Platform::instance().haptics().selectionClick();
    // The lambda captures nothing on purpose: captures live in the closure object, which is
    // destroyed at the end of this statement, while parameters are copied into the coroutine frame
    // and survive its suspensions.
    fireAndForget(
        [](QList<Song> songs, int i) -> QCoro::Task<> {
            const QString failure = co_await screen_playback::playQueueOrMessage(songs, i);
            if (!failure.isEmpty())
                SnackBarService::instance().show(failure, SnackBarService::Error);
        }(mine, index),
        QStringLiteral("playQueue failed: "));
}

// A row out of range gives an empty map. Title and address are there for every valid row, but the
// remaining keys are present only when RadioService has details for the station's id, so the view
// must cope with their absence.
QVariantMap RadioScreenState::detailsFor(int index) const {
    const QList<Song> songs = _stations.songs();
    if (index < 0 || index >= songs.size())
        return {};
    const Song& song = songs[index];
    QVariantMap out{{QStringLiteral("title"), song.title}, {QStringLiteral("address"), song.playbackUri()}};
    if (const std::optional<RadioService::StationDetails> d = RadioService::instance().detailsFor(song.id)) {
        out.insert(QStringLiteral("codec"), d->codec);
        // A bitrate of 0 or less counts as unknown and becomes an empty text, while 128 is passed
        // to the translation as "kbps".
        out.insert(QStringLiteral("bitrate"),
                   d->bitrate > 0 ? Localization::instance().tr(QStringLiteral("station_bitrate_value"),
                                                                {{QStringLiteral("kbps"), d->bitrate}})
                                  : QString());
        out.insert(QStringLiteral("country"), d->country);
        out.insert(QStringLiteral("language"), d->language);
        out.insert(QStringLiteral("tags"), d->tags);
        out.insert(QStringLiteral("homepage"), d->homepage);
    }
    return out;
}
