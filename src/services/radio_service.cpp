// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/radio_service.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/web_address.h"

#include <QPointer>
#include <QUrl>

#include <exception>

namespace {

/// The text form of @p key in @p station, trimmed; empty when absent or null.
QString textOf(const OrderedJson& station, const char* key) {
    const auto it = station.find(key);
    if (it == station.end() || it->is_null())
        return {};
    return json_util::anyToText(*it).trimmed();
}

// Tells an absent or null field from one that is present but blank, which textOf alone cannot do
// because it answers an empty string for both. _stationToSong relies on the difference when it
// picks its fallbacks.
bool hasValue(const OrderedJson& station, const char* key) {
    const auto it = station.find(key);
    return it != station.end() && !it->is_null();
}

QString sizeText(int n) {
    return QString::number(n);
}

} // namespace

RadioService& RadioService::instance() {
    // Created on first use and never deleted, so the reference stays valid for the whole process.
    static RadioService* s = new RadioService();
    return *s;
}

// The configured base addresses in settings order, read anew on each call. The request paths all
// begin with "/", so trailing slashes are cut here to keep the joined address from doubling them.
// An entry that is blank or made only of slashes is dropped.
QStringList RadioService::mirrors() {
    QStringList out;
    for (QString base : AppSettings::instance().list(QStringLiteral("radio_mirrors"))) {
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        if (!base.isEmpty())
            out << base;
    }
    return out;
}

QString RadioService::popularPath() {
    return QStringLiteral("/json/stations/topclick/") + sizeText(kPopularSize) +
           QStringLiteral("?hidebroken=true");
}

// The tag is one path segment, so everything reserved in it is percent-encoded: "drum & bass"
// becomes "drum%20%26%20bass", and a "/" in a tag cannot start a new segment.
QString RadioService::byTagPath(const QString& tag) {
    return QStringLiteral("/json/stations/bytag/") + QString::fromLatin1(QUrl::toPercentEncoding(tag)) +
           QStringLiteral("?limit=") + sizeText(kTagSize) +
           QStringLiteral("&hidebroken=true&order=clickcount&reverse=true");
}

QString RadioService::searchPath(const QString& trimmedQuery) {
    // A query component: a space is "+", so a literal "+" must stay encoded.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(trimmedQuery));
    // Safe after the encoding, because a typed "+" is "%2B" by now: "rock + roll" is
    // "rock%20%2B%20roll" before this line and "rock+%2B+roll" after it.
    name.replace(QStringLiteral("%20"), QStringLiteral("+"));
    return QStringLiteral("/json/stations/search?name=") + name + QStringLiteral("&limit=") +
           sizeText(kSearchSize) + QStringLiteral("&hidebroken=true&order=clickcount&reverse=true");
}

QCoro::Task<QList<Song>> RadioService::popular() {
    co_return co_await _fetchStations(popularPath());
}

QCoro::Task<QList<Song>> RadioService::byTag(QString tag) {
    co_return co_await _fetchStations(byTagPath(tag));
}

QCoro::Task<QList<Song>> RadioService::search(QString query) {
    const QString trimmed = query.trimmed();
    // A blank search box shows the popular stations instead of asking the directory for an empty
    // name.
    if (trimmed.isEmpty())
        co_return co_await popular();
    co_return co_await _fetchStations(searchPath(trimmed));
}

// Answers nullopt when the body is not a JSON array, and an empty list when it is an array without
// a usable station. _fetchStations needs the two apart: the first counts as a refusal, the second
// as an answer.
std::optional<QList<Song>> RadioService::parseStationList(const QString& body) {
    const OrderedJson value = json_util::parse(body);
    if (!value.is_array())
        return std::nullopt;
    QList<Song> songs;
    songs.reserve(qsizetype(value.size()));
    for (const OrderedJson& station : value) {
        if (!station.is_object())
            continue;
        if (auto song = _stationToSong(station))
            songs.append(std::move(*song));
    }
    return songs;
}

// Orders the mirrors so that those that recently failed to answer come last, each group keeping
// its settings order: with A, B, C configured and B silent, the result is A, C, B. Silent mirrors
// are moved back rather than left out, so there is still something to try when all of them are
// silent.
QStringList RadioService::mirrorOrder() {
    const auto now = std::chrono::steady_clock::now();
    // Marks older than mirrorPenalty are dropped first, which puts a mirror back in its normal
    // place. erase hands back the next iterator, so only the other branch advances.
    for (auto it = _silentAt.begin(); it != _silentAt.end();) {
        if (now - it.value() >= mirrorPenalty)
            it = _silentAt.erase(it);
        else
            ++it;
    }
    QStringList answering;
    QStringList silent;
    for (const QString& base : mirrors())
        (_silentAt.contains(base) ? silent : answering) << base;
    return answering + silent;
}

// Tries the mirrors one after another and answers with the first non-empty station list. The path
// is taken by value because the coroutine still needs it after suspending, when a caller's
// temporary could be gone.
QCoro::Task<QList<Song>> RadioService::_fetchStations(QString path) {
    const QStringList bases = mirrorOrder();
    if (bases.isEmpty())
        throw RadioDirectoryError(
            QStringLiteral("No radio directory mirrors are configured (radio_mirrors)"));

    std::exception_ptr lastFailure;
    // Whether some mirror answered with a station list at all; when none did, an empty answer would
    // tell the user there are no stations while in truth the directory could not be reached.
    bool listAnswered = false;
    QString lastRefusal;
    const int timeoutMs = int(requestTimeout.count());
    for (const QString& base : bases) {
        const QUrl url = QUrl::fromEncoded((base + path).toUtf8(), QUrl::StrictMode);
        HttpResponse response;
        try {
            HttpRequest request;
            request.url = url;
            request.headers = {
                {"User-Agent", AppSettings::instance().value(QStringLiteral("radio_user_agent")).toUtf8()},
                {"Accept", "application/json"}};
            request.timeoutMs = timeoutMs;
            request.maxBodyBytes = maxBodyBytes;
            response = co_await Platform::instance().http().send(std::move(request));
        } catch (...) {
            lastFailure = std::current_exception();
            // Only a request that throws marks the mirror silent. One that answers with an error
            // status or an unusable body was reachable and keeps its place in the order.
            _silentAt.insert(base, std::chrono::steady_clock::now());
            debugLog(QStringLiteral("Radio mirror failed: ") + base + QStringLiteral(": ") +
                     errorText(lastFailure));
            continue;
        }
        // Any response clears the mark, whatever its status.
        _silentAt.remove(base);
        if (response.status != 200) {
            lastRefusal = QStringLiteral("HTTP %1 from %2").arg(response.status).arg(base);
            debugLog(QStringLiteral("Radio mirror skipped: ") + lastRefusal);
            continue;
        }
        try {
            const std::optional<QList<Song>> stations = parseStationList(response.text());
            if (!stations) {
                lastRefusal = QStringLiteral("no station list from ") + base;
                debugLog(QStringLiteral("Radio mirror skipped: ") + lastRefusal);
                continue;
            }
            listAnswered = true;
            // An empty list does not end the search; the next mirror may still have stations.
            if (!stations->isEmpty()) {
                rememberDetails(response.text());
                QList<Song> songs = *stations;
                co_return songs;
            }
        } catch (...) {
            lastFailure = std::current_exception();
            debugLog(QStringLiteral("Radio mirror failed: ") + base + QStringLiteral(": ") +
                     errorText(lastFailure));
        }
    }
    // Reached when no mirror gave a non-empty list. A stored exception outranks both a refusal and
    // an empty list from another mirror.
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    if (!listAnswered)
        throw RadioDirectoryError(QStringLiteral("No radio directory mirror answered with stations (last: ") +
                                  lastRefusal + QStringLiteral(")"));
    // At least one mirror answered with a list and nothing threw, so there really are no matches.
    co_return QList<Song>{};
}

std::optional<Song> RadioService::_stationToSong(const OrderedJson& station) {
    // A present "url_resolved" wins even when empty: the directory resolved the address and found none.
    QString address;
    if (hasValue(station, "url_resolved"))
        address = textOf(station, "url_resolved");
    else
        address = textOf(station, "url");
    // A directory is outside input: a stream address that is not a web address could name a local file.
    const std::optional<QString> stream = web_address::checked(address);
    if (!stream)
        return std::nullopt;
    address = *stream;

    const QString name = hasValue(station, "name") ? textOf(station, "name") : QStringLiteral("Radio");
    const QString country = textOf(station, "country");
    const QString tags = textOf(station, "tags");
    const QString favicon = web_address::checked(textOf(station, "favicon")).value_or(QString());
    // The identity behind the song id. Without a directory id, name and address together stand in,
    // so changing either one gives the station a different id.
    const QString key =
        hasValue(station, "stationuuid") ? json_util::anyToText(station.at("stationuuid")) : name + address;

    QStringList subtitle;
    if (!country.isEmpty())
        subtitle << country;
    // Only the first tag is shown: country "France" with tags "jazz,blues" gives "France · jazz".
    if (!tags.isEmpty())
        subtitle << tags.split(QLatin1Char(',')).first().trimmed();
    // Tags such as ",pop" have an empty first entry, which would otherwise leave a dangling
    // separator.
    subtitle.removeAll(QString());
    const QString artist = subtitle.join(QStringLiteral(" · "));

    return Song{.id = Song::remoteIdFor(QStringLiteral("radio:") + key),
                .title = name.isEmpty() ? QStringLiteral("Radio Station") : name,
                .artist = artist.isEmpty() ? QStringLiteral("Live Radio") : artist,
                .album = QStringLiteral("Radio"),
                .data = address,
                .uri = address,
                .artworkUrl = favicon.isEmpty() ? std::nullopt : std::optional<QString>(favicon),
                .sourceKind = SongSourceKind::radio};
}

RadioService::StationDetails RadioService::detailsOf(const OrderedJson& station) {
    auto text = [&](const char* key) {
        const auto it = station.find(key);
        return it == station.end() || it->is_null() ? QString() : json_util::anyToText(*it).trimmed();
    };
    StationDetails d;
    d.codec = text("codec");
    const auto bitrate = station.find("bitrate");
    if (bitrate != station.end() && bitrate->is_number_integer()) {
        const int64_t kbps = bitrate->get<int64_t>();
        // The range check runs on the 64-bit value, so the cast to int cannot overflow: 128 stays
        // 128, while 0, negatives and 100000 or more become 0.
        d.bitrate = kbps > 0 && kbps < 100000 ? int(kbps) : 0;
    }
    d.homepage = web_address::checked(text("homepage")).value_or(QString());
    d.country = text("country");
    d.language = text("language");
    d.tags = text("tags");
    return d;
}

void RadioService::rememberDetails(const QString& body) {
    try {
        const OrderedJson value = json_util::parse(body);
        if (!value.is_array())
            return;
        // Checked once per list, before inserting, so the table can exceed the limit by the length
        // of one list. Clearing drops the details of all earlier lists.
        if (_details.size() > kMaxDetails)
            _details.clear();
        for (const OrderedJson& station : value) {
            if (!station.is_object())
                continue;
            // Goes through _stationToSong again so that the details are filed under the same id as
            // the song in the list, and skipped stations leave no entry.
            if (const std::optional<Song> song = _stationToSong(station))
                _details.insert(song->id, detailsOf(station));
        }
    } catch (...) {
        // Details are extra: without them the station still plays.
    }
}

// Answers a copy, which stays valid when a later list clears the table.
std::optional<RadioService::StationDetails> RadioService::detailsFor(int64_t songId) const {
    const auto it = _details.constFind(songId);
    return it == _details.constEnd() ? std::nullopt : std::optional<StationDetails>(*it);
}
