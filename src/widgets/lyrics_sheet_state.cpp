// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/lyrics_sheet_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/localization.h"
#include "services/lyrics_service.h"
#include "services/player_service.h"
#include "widgets/song_values.h"

#include <algorithm>

// Drives a lyrics sheet: start picks the song, follows the player and loads the lyrics
// asynchronously. A loaded bundle is turned into the lines of the selected language, and each
// position is mapped to the active line. When that line changes, the view is told to highlight it
// and, if its list is attached, to centre it. Loads share one ticket counter, so only the latest
// may change the state.
LyricsSheetState::LyricsSheetState(QObject* parent) : QObject(parent) {}

int LyricsSheetState::_activeIndexFor(const std::vector<int64_t>& times, int64_t position) {
    if (times.empty())
        return -1;
    // The first time after the position; the line before it is the one playing.
    const auto after = std::lower_bound(times.begin(), times.end(), position,
                                        [](int64_t time, int64_t pos) { return time <= pos; });
    // The times must be in ascending order. For 0, 1000 and 2000, position 1000 finds index 2 as
    // the first later time and answers 1. A position before the first line answers 0, so -1 only
    // means that there are no lines.
    return std::max(0, int(after - times.begin()) - 1);
}

QString LyricsSheetState::_lyricsLanguageLabel(LyricsLanguage language) {
    switch (language) {
    case LyricsLanguage::original:
        return QStringLiteral("lyrics_lang_original");
    case LyricsLanguage::english:
        return QStringLiteral("lyrics_lang_english");
    case LyricsLanguage::romanized:
        return QStringLiteral("lyrics_lang_romanized");
    }
    return QStringLiteral("lyrics_lang_original");
}

QString LyricsSheetState::songLine() const {
    return _song ? _song->title + QStringLiteral(" — ") + shownArtist(_song->displayArtist()) : QString();
}

QVariantList LyricsSheetState::languages() const {
    QVariantList out;
    if (!_bundle)
        return out;
    for (LyricsLanguage language : _bundle->availableLanguages()) {
        out.append(QVariantMap{{QStringLiteral("language"), int(language)},
                               {QStringLiteral("labelKey"), _lyricsLanguageLabel(language)},
                               {QStringLiteral("selected"), language == _selectedLanguage}});
    }
    return out;
}

void LyricsSheetState::setListAttached(bool attached) {
    if (_listAttached == attached)
        return;
    _listAttached = attached;
    Q_EMIT listAttachedChanged();
    // Centring requests are held back while no list is attached, so the current line is asked for
    // now, unless it was the last one centred.
    if (attached)
        _centerActiveLine(_activeIndex);
}

void LyricsSheetState::start(const QVariant& song) {
    _song = SongValues::fromVariant(song);
    PlayerService& playback = PlayerService::instance();
    // Ends the connection of an earlier start; otherwise each position would be handled twice
    // after a second call.
    QObject::disconnect(_positionSubscription);
    // The signal only brings later positions, so the present one is read here to give the first
    // lines a correct highlight.
    _position = playback.position().count();
    _positionSubscription = connect(&playback, &PlayerService::positionChanged, this,
                                    [this](qint64 positionMs) { setPosition(positionMs); });
    QObject::disconnect(_songSubscription);
    _songSubscription =
        connect(&playback, &PlayerService::currentSongChanged, this, &LyricsSheetState::_followTags);
    fireAndForget(_loadLyrics(), QStringLiteral("Lyrics load error: "));
}

void LyricsSheetState::_followTags() {
    // The sheet may open on a file whose tags are still being read: once they arrive, the lookup asks
    // for the tagged title and artist instead of the file name.
    const std::optional<Song> current = PlayerService::instance().currentSong();
    // Only a local file that is still both the sheet's song and the player's current one can bring
    // new tags; the sheet does not follow the player to another song.
    if (!_song || !current || current->id != _song->id || current->sourceKind != SongSourceKind::local)
        return;
    if (current->title == _song->title && current->artist == _song->artist)
        return;
    _song = current;
    fireAndForget(_loadLyrics(), QStringLiteral("Lyrics load error: "));
}

void LyricsSheetState::retry() {
    if (!_failed)
        return;
    fireAndForget(_loadLyrics(), QStringLiteral("Lyrics load error: "));
}

QCoro::Task<> LyricsSheetState::_loadLyrics() {
    // Drawing a ticket outdates any load still under way. It is tested after the wait on both
    // paths, success and failure.
    const RequestTicket ticket = _load.next();
    _loading = true;
    _failed = false;
    Q_EMIT stateChanged();
    // Without a song an empty bundle ends the loading state, so the sheet shows no lyrics rather
    // than an error.
    if (!_song) {
        _showBundle(LyricsBundle());
        co_return;
    }
    std::optional<LyricsBundle> bundle;
    try {
        bundle = co_await LyricsService::instance().loadLyrics(*_song);
    } catch (const std::exception& e) {
        // A late failure of an overtaken load must not mark the newer one as failed.
        if (!ticket)
            co_return;
        debugLog(QStringLiteral("Lyrics load error: ") + errorText(e));
        _loading = false;
        _failed = true;
        Q_EMIT stateChanged();
        co_return;
    }
    if (!ticket)
        co_return;
    _showBundle(*bundle);
}

void LyricsSheetState::_showBundle(const LyricsBundle& bundle) {
    _bundle = bundle;
    _loading = false;
    _failed = false;
    const QList<LyricsLanguage> available = bundle.availableLanguages();
    // The chosen language survives a new bundle that offers it; otherwise the first one on offer
    // is taken. With none on offer the choice stays as it is.
    if (!available.isEmpty() && !available.contains(_selectedLanguage))
        _selectedLanguage = available.first();
    _rebuildLines();
}

void LyricsSheetState::languageSelectorOpened() {
    Platform::instance().haptics().lightImpact();
}

void LyricsSheetState::selectLanguage(int language) {
    // The number comes from the view, so it is checked before the cast to the enum.
    if (!_bundle || language < 0 || language > int(LyricsLanguage::romanized))
        return;
    Platform::instance().haptics().selectionClick();
    _selectedLanguage = LyricsLanguage(language);
    // The same index now stands for a line of another text, so it has to be centred again.
    _lastCentredIndex = -1;
    _rebuildLines();
}

void LyricsSheetState::_rebuildLines() {
    const QList<TimedLyricLine> lines =
        _bundle ? _bundle->linesFor(_selectedLanguage) : QList<TimedLyricLine>{};
    _times.clear();
    _times.reserve(size_t(lines.size()));
    _texts.clear();
    _texts.reserve(lines.size());
    // Times and texts are filled together, so one index names the same line in both.
    for (const TimedLyricLine& line : lines) {
        _times.push_back(line.time.count());
        _texts.append(line.text);
    }
    _activeIndex = _activeIndexFor(_times, _position);
    // The new lines are announced before the index that points into them, and centring comes last.
    Q_EMIT stateChanged();
    Q_EMIT activeIndexChanged();
    _centerActiveLine(_activeIndex);
}

void LyricsSheetState::seekToLine(int index) {
    // The view's index may belong to lines that have since been replaced, so it is checked against
    // the current ones.
    if (index < 0 || size_t(index) >= _times.size())
        return;
    const int64_t target = _times[size_t(index)];
    Q_EMIT seekRequested(target);
    // The highlight moves at once; the engine's next position confirms it.
    setPosition(target);
    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    if (handler)
        fireAndForget(handler->seek(std::chrono::milliseconds(target)), QStringLiteral("seek failed: "));
}

void LyricsSheetState::setPosition(qint64 positionMs) {
    _position = positionMs;
    _updateActive();
}

void LyricsSheetState::_updateActive() {
    const int index = _activeIndexFor(_times, _position);
    // Many positions fall within one line; the view hears only of a move to another.
    if (index == _activeIndex)
        return;
    _activeIndex = index;
    Q_EMIT activeIndexChanged();
    _centerActiveLine(index);
}

void LyricsSheetState::_centerActiveLine(int index) {
    // A line already centred is left alone, so the user may scroll freely until the next line starts.
    if (!_listAttached || index < 0 || index == _lastCentredIndex)
        return;
    // Noted only when a request really goes out. A line skipped while the list was detached is
    // therefore still centred once it attaches.
    _lastCentredIndex = index;
    Q_EMIT centreRequested(index);
}
