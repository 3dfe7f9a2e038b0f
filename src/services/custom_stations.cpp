// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/custom_stations.h"

#include "platform/debug_log.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/web_address.h"

#include <QJSEngine>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

// Keeps the listener's own radio stations as JSON song records under one preference key and turns
// a typed address into such a record. No list is held in memory: stations() parses the store on
// each call, and add() and remove() read it, change the copy and hand the whole list to _save(),
// which emits changed(). On the way in, add() follows playlist addresses through parsePlaylist()
// until it has a stream, then stationSong() builds the record whose id, derived from the address,
// serves to spot duplicates.
CustomStations& CustomStations::instance() {
    static CustomStations* s = new CustomStations();
    return *s;
}

CustomStations* CustomStations::create(QQmlEngine*, QJSEngine*) {
    CustomStations* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

// Returns the readable radio records in stored order. Positions in this filtered list are what
// remove() takes as its index, and stationsVariant() keeps the same order, so a filter added to
// one must be added to the other.
QList<Song> CustomStations::stations() const {
    QList<Song> out;
    QStringList records;
    try {
        records = Platform::instance()
                      .preferences()
                      .getStringList(pref_keys::radioCustomStations)
                      .value_or(QStringList());
    } catch (...) {
        return out;
    }
    for (const QString& record : records) {
        try {
            Song song = Song::fromMap(json_util::parse(record));
            if (song.sourceKind == SongSourceKind::radio && web_address::checked(song.playbackUri()))
                out.append(std::move(song));
        } catch (...) {
            // An unreadable record is left out, the rest stay.
        }
    }
    return out;
}

// The id goes out as a double because that is the number type of JavaScript.
QVariantList CustomStations::stationsVariant() const {
    QVariantList out;
    for (const Song& s : stations())
        out << QVariantMap{{QStringLiteral("title"), s.title},
                           {QStringLiteral("artist"), s.artist},
                           {QStringLiteral("address"), s.playbackUri()},
                           {QStringLiteral("songId"), double(s.id)}};
    return out;
}

// Replaces the whole stored list. changed() is emitted even after a failed write, so views read
// the store again and show what it really holds.
void CustomStations::_save(const QList<Song>& stations) {
    QStringList records;
    for (const Song& s : stations)
        records << json_util::dumpQ(s.toJson());
    try {
        if (!Platform::instance().preferences().set(pref_keys::radioCustomStations, PrefValue(records)))
            debugLog(QStringLiteral("Custom stations error: the store refused the write"));
    } catch (...) {
        debugLog(QStringLiteral("Custom stations error: the store failed"));
    }
    Q_EMIT changed();
}

// Only the path is looked at, so "/live.m3u?x=1" counts as a playlist although the address does
// not end in .m3u, while "/live.m3u8" is taken as a stream.
bool CustomStations::isPlaylistAddress(const QUrl& url) {
    const QString path = url.path().toLower();
    return path.endsWith(QLatin1String(".m3u")) || path.endsWith(QLatin1String(".pls"));
}

std::optional<CustomStations::Entry> CustomStations::parsePlaylist(const QByteArray& body, const QUrl& base) {
    const QStringList lines =
        QString::fromUtf8(body).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    auto web = [&](const QString& text) -> std::optional<QUrl> {
        // An address has no blanks inside: such a line is a note, not a relative address.
        if (text.trimmed().contains(QRegularExpression(QStringLiteral("\\s"))))
            return std::nullopt;
        QUrl url(text.trimmed(), QUrl::StrictMode);
        // A relative entry is resolved against the playlist's own address: "stream.mp3" named by
        // "/radio/list.m3u" becomes "/radio/stream.mp3" on the same host.
        if (url.isRelative())
            url = base.resolved(url);
        return web_address::isWeb(url) ? std::optional<QUrl>(url) : std::nullopt;
    };
    const bool pls = !lines.isEmpty() &&
                     lines.first().trimmed().compare(QLatin1String("[playlist]"), Qt::CaseInsensitive) == 0;
    if (pls) {
        // "FileN=address" with its "TitleN=name" anywhere in the file.
        static const QRegularExpression entryLine(QStringLiteral("^(File|Title)(\\d+)=(.*)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        // Keyed by entry number, so the lowest number is tried first whatever the order of the
        // lines. If File1 is not a web address, File2 is taken together with Title2. A repeated
        // number keeps its last value.
        QMap<int, QString> files;
        QMap<int, QString> titles;
        for (const QString& line : lines) {
            const auto m = entryLine.match(line.trimmed());
            if (!m.hasMatch())
                continue;
            (m.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0 ? files : titles)
                .insert(m.captured(2).toInt(), m.captured(3).trimmed());
        }
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (const std::optional<QUrl> url = web(it.value()))
                return Entry{*url, titles.value(it.key()).left(200)};
        return std::nullopt;
    }
    QString title;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#'))) {
            // "#EXTINF:-1,Station name" names the entry below it.
            if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) {
                // In "#EXTINF:-1,Jazz" the comma is at index 10 and the title becomes "Jazz".
                // Without a comma the title is emptied, so an older name cannot stick to this
                // entry.
                const qsizetype comma = line.indexOf(QLatin1Char(','));
                title = comma > 0 ? line.mid(comma + 1).trimmed() : QString();
            }
            continue;
        }
        if (const std::optional<QUrl> url = web(line))
            return Entry{*url, title.left(200)};
        // The name belonged to the line just rejected and must not pass to the next address.
        title.clear();
    }
    return std::nullopt;
}

// The id depends on the encoded address alone, so the same stream under another title is still the
// same station to add().
Song CustomStations::stationSong(const QUrl& url, const QString& title) {
    const QString address = url.toString(QUrl::FullyEncoded);
    const QString name = title.trimmed().isEmpty() ? url.host() : title.trimmed();
    return Song{.id = Song::remoteIdFor(QStringLiteral("radio:url:") + address),
                .title = name,
                .artist = QStringLiteral("Live Radio"),
                .album = QStringLiteral("Radio"),
                .duration = 0,
                .data = address,
                .uri = address,
                .sourceKind = SongSourceKind::radio};
}

QCoro::Task<Song> CustomStations::add(QString address) {
    const std::optional<QString> checked = web_address::checked(address);
    if (!checked)
        throw StationAddressError(QStringLiteral("not a web address"));
    QUrl url(*checked);
    QString title;
    // A playlist may name another (a .pls behind an .m3u): followed once more, never further.
    for (int depth = 0; depth < 2 && isPlaylistAddress(url); ++depth) {
        HttpRequest request;
        request.url = url;
        request.headers = {{"User-Agent", "TembroPlayer/1.0"}};
        request.timeoutMs = kTimeoutMs;
        request.maxBodyBytes = kMaxPlaylistBytes;
        const HttpResponse response = co_await Platform::instance().http().send(std::move(request));
        if (response.status != 200)
            throw StationAddressError(QStringLiteral("the playlist answered %1").arg(response.status));
        // Relative entries are resolved against the address that answered, which after a redirect
        // differs from the one asked for.
        const std::optional<Entry> entry =
            parsePlaylist(response.body, response.url.isEmpty() ? url : response.url);
        if (!entry)
            throw StationAddressError(QStringLiteral("the playlist names no stream"));
        url = entry->url;
        // The outermost playlist that gives a name wins; a nested one only fills in a missing
        // name.
        if (title.isEmpty())
            title = entry->title;
    }
    Song song = stationSong(url, title);
    // Read after the downloads, not before: the list may have changed while the coroutine was
    // suspended, and saving an older copy would undo that change.
    QList<Song> all = stations();
    const bool known = std::any_of(all.cbegin(), all.cend(), [&](const Song& s) { return s.id == song.id; });
    if (!known) {
        // The limit applies to new stations only; a known address still returns its song when the
        // list is full.
        if (all.size() >= kMaxStations)
            throw StationAddressError(QStringLiteral("too many stations"));
        all.append(song);
        _save(all);
    }
    co_return song;
}

void CustomStations::remove(int index) {
    QList<Song> all = stations();
    if (index < 0 || index >= all.size())
        return;
    all.removeAt(index);
    _save(all);
}
