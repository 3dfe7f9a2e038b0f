// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/vibe_dna_service.h"

#include "audio/audio_engine.h"
#include "models/json.h"
#include "platform/async.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/auth_service.h"
#include "services/player_service.h"

#include <QJSEngine>
#include <QVariantMap>

#include <algorithm>

namespace {

/// The stored counts, or empty when the text is not a JSON object of integers.
QList<QPair<QString, int64_t>> decodeCounts(const QString& text) {
    QList<QPair<QString, int64_t>> out;
    try {
        const OrderedJson j = json_util::parse(text);
        if (!j.is_object())
            return {};
        // Entries are appended in the object's own order, which becomes the order getTopSongs()
        // falls back on for equal counts.
        for (auto it = j.begin(); it != j.end(); ++it) {
            // One value that is not an integer rejects the whole text, so the entries gathered
            // before it are dropped too.
            if (!it->is_number_integer())
                return {};
            out.append({json_util::toQString(it.key()), it->get<int64_t>()});
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

// Without an engine this is false, so the clock counts nothing until there is one.
bool enginePlays() {
    const AudioEngine* engine = PlayerService::instance().player();
    return engine && engine->playing();
}

} // namespace

VibeDnaService& VibeDnaService::instance() {
    static VibeDnaService* service = new VibeDnaService(); // lives as long as the process
    return *service;
}

VibeDnaService* VibeDnaService::create(QQmlEngine*, QJSEngine*) {
    // A QML engine takes ownership of a singleton it gets from create() unless told otherwise; it
    // would then delete an object that C++ callers still reach through instance().
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

VibeDnaService::VibeDnaService() {
    // _tick() adds exactly one second per call, so this interval and that step must change
    // together. The clock is only set up here; init() starts it.
    _clock.setInterval(1000);
    connect(&_clock, &QTimer::timeout, this, &VibeDnaService::_tick);
    isPlaying = enginePlays;
}

// Bounds are in minutes, and each row starts where the one before it ends. getCurrentTier() relies
// on the ascending order.
const QList<VibeTier>& VibeDnaService::tiers() {
    static const QList<VibeTier> table{
        {1, 0, 200}, {2, 200, 400}, {3, 400, 600}, {4, 600, 800}, {5, 800, 1000}, {6, 1000, 999999},
    };
    return table;
}

// The prefix keeps a station apart from a local song with the same title. The result is also the
// stored key, so changing a prefix would start new counts beside the old ones.
QString VibeDnaService::categoryName(const Song& song) {
    switch (song.sourceKind) {
    case SongSourceKind::radio:
        return QStringLiteral("Radio · ") + song.title;
    case SongSourceKind::podcast:
        return QStringLiteral("Podcast · ") + song.title;
    case SongSourceKind::local:
        break;
    }
    return song.title;
}

// Needs _prefs to be set. It replaces both values in memory; a missing key reads as zero seconds
// or no counts.
void VibeDnaService::_readStore() {
    _totalSeconds = _prefs->getInt(pref_keys::vibeTotalSeconds).value_or(0);
    _playCounts = decodeCounts(_prefs->getString(pref_keys::vibePlayCounts).value_or(QStringLiteral("{}")));
}

// The stored total is read before the clock starts, so that ticks add to it.
QCoro::Task<> VibeDnaService::init() {
    _prefs = &Platform::instance().preferences();
    _readStore();
    _clock.start();
    // The cards may have been built before the statistics arrived.
    _raiseRevision();
    co_return;
}

void VibeDnaService::_tick() {
    try {
        // A server restore or a full reset is being applied: its values must not move under it.
        if (AuthService::suppressCloudSync)
            return;
        if (!isPlaying || !isPlaying())
            return;
        ++_totalSeconds;
        // Saving, syncing and the signal wait for a multiple of five: at 13 and 14 seconds only
        // memory changes, at 15 the total goes out.
        if (_totalSeconds % 5 != 0)
            return;
        if (_prefs)
            (void)_prefs->setInt(pref_keys::vibeTotalSeconds, _totalSeconds); // the next save holds more
        fireAndForget(AuthService::syncDnaToCloud(_totalSeconds, _countsJson()), QString());
        _raiseRevision();
    } catch (...) {
        // A failed tick loses nothing the next one cannot catch up with.
    }
}

QString VibeDnaService::_countsJson() const {
    OrderedJson j = OrderedJson::object();
    for (const auto& [name, count] : _playCounts)
        j[json_util::toStd(name)] = count;
    return json_util::dumpQ(j);
}

QCoro::Task<> VibeDnaService::recordPlay(Song song) {
    const QString name = categoryName(song);
    auto it =
        std::find_if(_playCounts.begin(), _playCounts.end(), [&](const auto& e) { return e.first == name; });
    if (it != _playCounts.end())
        ++it->second;
    else
        _playCounts.append({name, 1});
    const QString text = _countsJson();
    // A refused write ends the call before the sync and the signal, but the raised count stays in
    // memory and goes out with the next text built from it. Without a store the write is skipped
    // and the rest still runs.
    if (_prefs && !_prefs->setString(pref_keys::vibePlayCounts, text))
        throw std::runtime_error("the play counts could not be stored");
    fireAndForget(AuthService::syncDnaToCloud(_totalSeconds, text), QString());
    _raiseRevision();
    co_return;
}

// The last row whose minimum is reached wins: 11999 seconds are 199 whole minutes and give level
// 1, 12000 give 200 and level 2.
VibeTier VibeDnaService::getCurrentTier() const {
    const int64_t minutes = _totalSeconds / 60;
    const QList<VibeTier>& table = tiers();
    VibeTier current = table.first();
    for (const VibeTier& t : table)
        if (t.minMinutes <= minutes)
            current = t;
    return current;
}

double VibeDnaService::getProgressToNextLevel() const {
    const VibeTier tier = getCurrentTier();
    if (tier.level == 6)
        return 1.0;
    const double minutes = double(_totalSeconds / 60);
    // At 250 minutes, level 2 gives (250 - 200) / (400 - 200) = 0.25.
    return std::clamp((minutes - tier.minMinutes) / double(tier.maxMinutes - tier.minMinutes), 0.0, 1.0);
}

QList<QPair<QString, int64_t>> VibeDnaService::getTopSongs() const {
    // Sorting a copy leaves _playCounts in first-played order.
    QList<QPair<QString, int64_t>> sorted = _playCounts;
    // Stable, so equal counts keep the order they were first played in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // The check matters because resize() would pad a shorter list with blank entries.
    if (sorted.size() > 3)
        sorted.resize(3);
    return sorted;
}

QVariantList VibeDnaService::topSongsForView() const {
    QVariantList out;
    // int64_t is long on some platforms, which QVariant has no constructor for; qint64 picks the
    // right one.
    for (const auto& [name, count] : getTopSongs())
        out.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("count"), qint64(count)}});
    return out;
}

QCoro::Task<> VibeDnaService::reloadFromPrefs() {
    // Allows a reload before init(); the clock is not started here.
    if (!_prefs)
        _prefs = &Platform::instance().preferences();
    _readStore();
    _raiseRevision();
    co_return;
}

// The clock keeps running, so music that is still playing counts up again from zero.
QCoro::Task<> VibeDnaService::resetVibeDna() {
    _totalSeconds = 0;
    _playCounts.clear();
    if (!_prefs)
        _prefs = &Platform::instance().preferences();
    // The figures are zero for this run either way; refused, the old ones come back at the next start.
    (void)_prefs->remove(pref_keys::vibeTotalSeconds);
    (void)_prefs->remove(pref_keys::vibePlayCounts);
    _raiseRevision();
    co_return;
}

// Callers change their values first, since this one signal makes bindings re-read each property of
// the service.
void VibeDnaService::_raiseRevision() {
    ++_revision;
    Q_EMIT revisionChanged();
}

// Lets go of the store without erasing its keys; init() has to run again to load them and restart
// the clock.
void VibeDnaService::resetForTest() {
    _clock.stop();
    _prefs = nullptr;
    _totalSeconds = 0;
    _playCounts.clear();
    isPlaying = enginePlays;
    _raiseRevision();
}
