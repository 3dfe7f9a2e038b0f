// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/recently_played_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "screens/screen_playback.h"
#include "services/history_service.h"
#include "services/local_music_service.h"
#include "services/recent_online.h"

#include <QTimer>

// Keeps two lists of recent plays up to date: local songs, matched against a scanned library, and
// online items, built from RecentOnline whenever they are read. A library change runs a full scan
// followed by a history read, while a history change repeats only the read over the library
// already held. Scans and reads have separate tickets, so a late scan cannot replace a newer
// _library, nor a late read a newer song list.
RecentlyPlayedScreenState::RecentlyPlayedScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()) {
    connect(&HistoryService::instance(), &HistoryService::changed, this,
            &RecentlyPlayedScreenState::_onHistoryChanged);
    connect(&RecentOnline::instance(), &RecentOnline::changed, this,
            &RecentlyPlayedScreenState::onlineChanged);
    connect(&LocalMusicService::libraryTick(), &LibraryTick::changed, this,
            [this] { fireAndForget(_loadHistory(), QStringLiteral("History load failed: ")); });
    fireAndForget(_loadHistory(), QStringLiteral("History load failed: "));
}

void RecentlyPlayedScreenState::_onHistoryChanged() {
    // Before the first scan ends there is nothing to read against; that scan reads the newest list.
    if (!_scanned || _readQueued)
        return;
    // A play writes the list and the counts one after the other: one read after both.
    _readQueued = true;
    // The zero delay postpones the read to a later turn of the event loop, so two signals in a row
    // cause one read. The flag is cleared before the read starts, so a play during that read
    // queues another. With this as context, the timer does nothing once the page is destroyed.
    QTimer::singleShot(0, this, [this] {
        _readQueued = false;
        fireAndForget(_readRecent(), QStringLiteral("History load failed: "));
    });
}

QCoro::Task<> RecentlyPlayedScreenState::_readRecent() {
    const RequestTicket ticket = _read.next();
    QList<Song> recent = co_await HistoryService::instance().getRecentlyPlayed(_library);
    // A newer read (or scan) decides what is shown.
    if (!ticket)
        co_return;
    _songs.setSongs(std::move(recent));
}

RecentlyPlayedScreenState::~RecentlyPlayedScreenState() = default;

QCoro::Task<> RecentlyPlayedScreenState::_loadHistory() {
    const RequestTicket scan = _scan.next();
    try {
        const QList<Song> local = co_await _scanner->fetchLocalSongs();
        // A superseded scan leaves _library and _loading alone; the newer scan settles both.
        if (!scan)
            co_return;
        _library = local;
        // Set after _library is filled, since it lets _onHistoryChanged start reads over that
        // library.
        _scanned = true;
        co_await _readRecent();
        if (!scan.ownerAlive())
            co_return;
    } catch (...) {
        if (!scan.ownerAlive())
            co_return;
        debugLog(QStringLiteral("History load failed: ") + errorText(std::current_exception()));
    }
    _loading = false;
    Q_EMIT changed();
}

void RecentlyPlayedScreenState::playAt(int index) {
    if (index < 0 || index >= _songs.count())
        return;
    Platform::instance().haptics().selectionClick();
    screen_playback::startQueue({_songs.at(index)}, 0);
}

QVariantList RecentlyPlayedScreenState::online() const {
    QVariantList out;
    // The id is handed over as a double, the number type of JavaScript, which holds whole numbers
    // exactly up to 2^53.
    for (const Song& s : RecentOnline::instance().items())
        out << QVariantMap{{QStringLiteral("title"), s.title},
                           {QStringLiteral("artist"), s.displayArtist()},
                           {QStringLiteral("songId"), double(s.id)},
                           {QStringLiteral("artworkUrl"), s.artworkUrl.value_or(QString())},
                           {QStringLiteral("kind"), songSourceKindName(s.sourceKind)}};
    return out;
}

void RecentlyPlayedScreenState::playOnline(int index) {
    // The bounds check and the played item use the same copy, so a change of the online list in
    // between cannot make the index invalid.
    const QList<Song> items = RecentOnline::instance().items();
    if (index < 0 || index >= items.size())
        return;
    Platform::instance().haptics().selectionClick();
    screen_playback::startQueue({items.at(index)}, 0);
}
