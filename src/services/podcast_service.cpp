// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/podcast_service.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/web_address.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Used as the artist when a directory entry names none and as the album of the songs built here.
// PodcastSubscriptions compares an artist name with the same text to decide whether the feed's
// author may replace it, so the two must stay equal.
const QString kPodcast = QStringLiteral("Podcast");
const QString kEpisode = QStringLiteral("Episode");

/// The text form of @p key, or none when absent or null.
std::optional<QString> textOf(const OrderedJson& object, const char* key) {
    // A JSON null counts as absent, so callers go on to their fallback for both.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return json_util::anyToText(*it);
}

// The keys are tried in the order given and the first one present wins, whatever its text: an
// empty text also ends the search. The fallback is used only when all keys are absent or null.
QString firstText(const OrderedJson& object, std::initializer_list<const char*> keys,
                  const QString& fallback) {
    for (const char* key : keys)
        if (auto v = textOf(object, key))
            return *v;
    return fallback;
}

// Returns a reference into the answer, so the caller must keep the parsed JSON alive while it
// loops; the static empty array gives the other case something lasting to refer to. An answer that
// is not an object throws, but a missing or non-array "results" simply means no entries.
const OrderedJson& resultsOf(const OrderedJson& answer) {
    static const OrderedJson empty = OrderedJson::array();
    if (!answer.is_object())
        throw FormatException("the directory's answer is not a JSON object");
    const auto it = answer.find("results");
    if (it == answer.end() || !it->is_array())
        return empty;
    return *it;
}

// Drops a namespace prefix: "itunes:duration" and "duration" both give "duration". The pointer
// leads into the node's own name and is valid only as long as the document.
const char* localName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool isNamed(const pugi::xml_node& node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

/// All text below @p node, joined in document order.
QString textContent(const pugi::xml_node& node) {
    std::string out;
    // An explicit stack instead of recursion, so a deeply nested feed does not use up the thread's
    // call stack.
    std::vector<pugi::xml_node> stack{node};
    while (!stack.empty()) {
        const pugi::xml_node n = stack.back();
        stack.pop_back();
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            out += n.value();
            continue;
        }
        // Pushed from last to first, so the first child is popped first and the text comes out in
        // document order.
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
            stack.push_back(c);
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

/// The first element below @p root (document order) that @p match accepts.
template <typename Match> pugi::xml_node firstDescendant(const pugi::xml_node& root, Match match) {
    // Stays a null node when nothing matches. pugixml answers calls on a null node with empty
    // values, so callers may read an attribute from the result without testing it first.
    pugi::xml_node found;
    std::vector<pugi::xml_node> stack;
    // The walk starts with the children, so the root itself is not offered to the match. As in
    // textContent, the reversed push gives document order.
    for (pugi::xml_node c = root.last_child(); c; c = c.previous_sibling())
        stack.push_back(c);
    while (!stack.empty()) {
        const pugi::xml_node n = stack.back();
        stack.pop_back();
        if (n.type() != pugi::node_element)
            continue;
        if (match(n))
            return n;
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
            stack.push_back(c);
    }
    return found;
}

// Empty when the node is null or lacks the attribute, so callers need one test for both cases.
QString attr(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.attribute(name).value());
}

/// The encoding a feed declares in its XML declaration, lower case; empty without one.
QString declaredEncoding(const QByteArray& body) {
    // Anchored at the start, with only white space allowed before it, so the word "encoding" later
    // in the text cannot match. Reading the bytes as Latin-1 maps each to one character and cannot
    // fail, whatever the real charset is.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9._:\-]+)["'])"));
    const auto m = declaration.match(QString::fromLatin1(body.left(512)));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// The marks of UTF-8 and of UTF-16 in both byte orders. The second also catches little-endian
// UTF-32, whose mark begins with the same two bytes.
bool hasUnicodeBom(const QByteArray& body) {
    return body.startsWith("\xEF\xBB\xBF") || body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF");
}

/// An address written in a feed as the player can use it: relative and scheme-less addresses are
/// taken from the feed's own address; anything but a web address is refused (a feed must not make
/// the player open local files).
std::optional<QString> feedAddress(const QString& trimmed, const QUrl& feedUrl) {
    QUrl url(trimmed);
    if (!url.isValid())
        return std::nullopt;
    // With a feed at the path /shows/feed.xml, "ep1.mp3" becomes /shows/ep1.mp3 on the same host.
    // An address that begins with two slashes also counts as relative and takes only the feed's
    // scheme. Without a web address for the feed nothing is resolved, and the next check refuses
    // what is still relative.
    if (url.isRelative() && web_address::isWeb(feedUrl))
        url = feedUrl.resolved(url);
    // Tested after resolving, so absolute and resolved addresses pass through the same check.
    if (!web_address::isWeb(url))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

/// A web address from a directory answer; none when absent or anything else.
std::optional<QString> webTextOf(const OrderedJson& object, const char* key) {
    const std::optional<QString> text = textOf(object, key);
    return text ? web_address::checked(*text) : std::nullopt;
}

/// Milliseconds beyond this are no episode's length (and would overflow once counted in smaller
/// units): a length that large, or negative, is taken as unknown.
constexpr int64_t kLongestDurationMs = int64_t(366) * 24 * 3600 * 1000;

// Both bounds are inclusive: 0 to 31,622,400,000 ms pass unchanged, and everything else becomes 0,
// the value for unknown.
int64_t plausibleDurationMs(int64_t ms) {
    return ms >= 0 && ms <= kLongestDurationMs ? ms : 0;
}

/// The item's publication date ("pubDate", RFC 822 as feeds write it, or an ISO "dc:date"), in ms since
/// the epoch; 0 when absent or unreadable.
int64_t publishedMsOf(const pugi::xml_node& item) {
    // Only an absent or blank "pubDate" leads to the other date elements; one with text that
    // cannot be read ends as 0.
    const pugi::xml_node pub = item.child("pubDate");
    QString text = pub ? textContent(pub).trimmed() : QString();
    QDateTime when;
    if (!text.isEmpty()) {
        when = QDateTime::fromString(text, Qt::RFC2822Date);
        // Some feeds write the zone as a name ("GMT", "EST"), which Qt does not read: the date in UTC
        // is still the right day.
        if (!when.isValid()) {
            // One to five letters after white space at the very end, so "10:00:00 GMT" becomes
            // "10:00:00" and is then read as "10:00:00 +0000". A text without such a name is left
            // whole and gets the offset appended all the same.
            static const QRegularExpression zoneName(QStringLiteral("\\s+[A-Za-z]{1,5}$"));
            text.remove(zoneName);
            when = QDateTime::fromString(text + QStringLiteral(" +0000"), Qt::RFC2822Date);
        }
    } else {
        const pugi::xml_node date = firstDescendant(item, [](const pugi::xml_node& n) {
            // "date" is accepted under any prefix, "published" only when written without one.
            return std::strcmp(localName(n), "date") == 0 || std::strcmp(n.name(), "published") == 0;
        });
        if (date)
            when = QDateTime::fromString(textContent(date).trimmed(), Qt::ISODate);
    }
    return when.isValid() ? when.toMSecsSinceEpoch() : 0;
}

/// The item's description as plain text: "description", else an "itunes:summary", else the
/// "content:encoded" notes.
QString descriptionOf(const pugi::xml_node& item) {
    pugi::xml_node source = item.child("description");
    // A description element that holds only white space counts as missing.
    if (!source || textContent(source).trimmed().isEmpty())
        source = firstDescendant(item, [](const pugi::xml_node& n) {
            // Both names are tested in one walk, so whichever comes first in the item is used.
            return std::strcmp(localName(n), "summary") == 0 || std::strcmp(localName(n), "encoded") == 0;
        });
    if (!source)
        return {};
    return plainTextOfMarkup(textContent(source), PodcastEpisode::kMaxDescription);
}

} // namespace

PodcastService& PodcastService::instance() {
    // Created on first use and not deleted, so no destructor runs at exit while other objects may
    // still hold the pointer.
    static PodcastService* s = new PodcastService();
    return *s;
}

// Builds the path and query only; _directoryGet puts the configured base in front.
QString PodcastService::searchTarget(const QString& trimmedQuery) {
    // A query component: a space is "+", so a literal "+" must stay encoded.
    QString term = QString::fromLatin1(QUrl::toPercentEncoding(trimmedQuery));
    // Done after encoding, when the remaining "%20" can only come from spaces: "C++ talk" becomes
    // "C%2B%2B%20talk" and then "C%2B%2B+talk". Replacing spaces before encoding would turn the
    // new "+" into "%2B".
    term.replace(QStringLiteral("%20"), QStringLiteral("+"));
    return QStringLiteral("/search?term=") + term + QStringLiteral("&media=podcast&entity=podcast&limit=") +
           QString::number(kSearchLimit);
}

QString PodcastService::lookupTarget(const QString& showId) {
    // Directory ids are digits, which encoding leaves alone; anything else must not add parameters.
    return QStringLiteral("/lookup?id=") + QString::fromLatin1(QUrl::toPercentEncoding(showId)) +
           QStringLiteral("&entity=podcastEpisode&limit=") + QString::number(kLookupLimit);
}

// The target is taken by value because a coroutine's reference parameter could dangle once it is
// suspended. It must begin with a slash and be percent-encoded already.
QCoro::Task<HttpResponse> PodcastService::_directoryGet(QString target) {
    QString base = AppSettings::instance().value(QStringLiteral("itunes_base_url")).trimmed();
    // The target brings its own slash, so those at the end of the setting are cut to avoid a
    // doubled one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    HttpRequest request;
    // fromEncoded takes the existing percent signs as they are, so "%2B" is not encoded a second
    // time. Strict mode gives an invalid address for malformed input instead of repairing it.
    request.url = QUrl::fromEncoded((base + target).toUtf8(), QUrl::StrictMode);
    request.headers = {{"Accept", "application/json"}};
    request.timeoutMs = int(directoryTimeout.count());
    request.maxBodyBytes = maxDirectoryBytes;
    co_return co_await Platform::instance().http().send(std::move(request));
}

QCoro::Task<QList<PodcastShow>> PodcastService::searchShows(QString query) {
    QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("music");
    const HttpResponse response = co_await _directoryGet(searchTarget(trimmed));
    // Another status yields an empty list, while an exception from the request or from parseSearch
    // goes to the caller.
    if (response.status != 200)
        co_return QList<PodcastShow>{};
    co_return parseSearch(response.text());
}

QList<PodcastShow> PodcastService::parseSearch(const QString& body) {
    const OrderedJson answer = json_util::parse(body);
    QList<PodcastShow> shows;
    for (const OrderedJson& result : resultsOf(answer)) {
        if (!result.is_object())
            continue;
        PodcastShow show;
        show.id = firstText(result, {"collectionId", "trackId"}, QString());
        show.title = firstText(result, {"collectionName", "trackName"}, QString());
        // An entry needs both: the id serves the later lookup, and the title names the show and
        // becomes the artist of its episodes.
        if (show.id.isEmpty() || show.title.isEmpty())
            continue;
        show.artistName = textOf(result, "artistName").value_or(kPodcast);
        show.artworkUrl = webTextOf(result, "artworkUrl600");
        // Not done with firstText, which would stop at the larger cover even when its text is no
        // web address; here the smaller one still gets its chance.
        if (!show.artworkUrl)
            show.artworkUrl = webTextOf(result, "artworkUrl100");
        // A feed address that is not a web address is no feed: the show is looked up instead.
        show.feedUrl = webTextOf(result, "feedUrl");
        shows.append(std::move(show));
    }
    return shows;
}

// Tries the show's own feed first and uses the directory when there is none or when reading it
// throws. A feed that answers with a status other than 200, or has nothing playable, gives an
// empty list without an exception and so does not lead to the lookup.
QCoro::Task<QList<Song>> PodcastService::episodesForShow(PodcastShow show) {
    const QString feed = show.feedUrl.value_or(QString()).trimmed();
    if (feed.isEmpty())
        co_return co_await _episodesFromItunes(show.id);
    // C++ does not allow co_await inside a catch handler, so the handler only records the failure
    // and the lookup runs after it.
    bool feedFailed = false;
    QList<Song> episodes;
    try {
        episodes = co_await _episodesFromRss(feed, show);
    } catch (...) {
        debugLog(QStringLiteral("Podcast feed failed: ") + feed + QStringLiteral(": ") +
                 errorText(std::current_exception()));
        feedFailed = true;
    }
    // Outside the try block, so an exception from the lookup reaches the caller.
    if (feedFailed)
        co_return co_await _episodesFromItunes(show.id);
    co_return episodes;
}

QCoro::Task<QList<Song>> PodcastService::_episodesFromRss(QString feedUrl, PodcastShow show) {
    HttpRequest request;
    request.url = QUrl(feedUrl);
    request.headers = {{"User-Agent", "TembroPlayer/1.0"},
                       {"Accept", "application/rss+xml, application/xml, text/xml, */*"}};
    request.timeoutMs = int(feedTimeout.count());
    request.maxBodyBytes = maxFeedBytes;
    // Relative addresses in the feed are relative to where it was found, after any redirect.
    const QUrl asked = request.url;
    const HttpResponse response = co_await Platform::instance().http().send(std::move(request));
    if (response.status != 200)
        co_return QList<Song>{};
    // The response's address is where the feed was found; when the client reports none, the
    // requested one serves. It comes from the copy because the request has been moved away by now.
    co_return parseFeed(response.body, response.charset, show, response.url.isEmpty() ? asked : response.url);
}

QList<Song> PodcastService::parseFeed(const QByteArray& body, const QString& charset, const PodcastShow& show,
                                      const QUrl& feedUrl) {
    QList<Song> songs;
    // Dates and descriptions are switched off, since only the songs are kept.
    for (PodcastEpisode& episode : parseFeedEpisodes(body, charset, show, feedUrl, kMaxFeedEpisodes, false))
        songs.append(std::move(episode.song));
    return songs;
}

// Turns the body into text pugixml can read, parses it, fills in the channel's facts if asked,
// then walks the tree for items. It works on its arguments and local data only, which is what lets
// PodcastSubscriptions run it on its worker thread; the channel object must not be used elsewhere
// meanwhile.
QList<PodcastEpisode> PodcastService::parseFeedEpisodes(const QByteArray& body, const QString& charset,
                                                        const PodcastShow& givenShow, const QUrl& feedUrl,
                                                        int limit, bool details, PodcastShow* channel) {
    // pugixml reads UTF-8, UTF-16/32 with a mark and Latin-1; anything else is decoded here first.
    QByteArray utf8 = body;
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    // A byte order mark outranks both the feed's declaration and the server's charset, and pugixml
    // then picks the encoding from the mark.
    if (hasUnicodeBom(body)) {
        encoding = pugi::encoding_auto;
    } else {
        QString declared = declaredEncoding(body);
        if (declared.isEmpty())
            declared = charset.toLower();
        if (!declared.isEmpty() && declared != QLatin1String("utf-8") && declared != QLatin1String("utf8")) {
            QStringDecoder decoder(declared.toLatin1().constData());
            // After conversion the XML declaration still names the old charset. That does no harm,
            // because the encoding is passed to pugixml explicitly and outranks the declaration.
            // With an unknown charset the original bytes stay in place.
            if (decoder.isValid())
                utf8 = QString(decoder.decode(body)).toUtf8();
            else
                debugLog(QStringLiteral("Podcast feed error: unknown charset ") + declared +
                         QStringLiteral(", read as UTF-8"));
        }
    }

    // No parse_doctype: a DOCTYPE is skipped whole, so no entity of the feed is ever defined or
    // expanded (no "billion laughs", no external entities); only XML's five and character references are.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, encoding);
    // The offset counts in the converted text, so it may not match the position in the body as
    // received.
    if (!parsed)
        throw FeedFormatError(QStringLiteral("The feed is not XML (%1 at byte %2)")
                                  .arg(QString::fromUtf8(parsed.description()))
                                  .arg(parsed.offset));
    if (!doc.document_element())
        throw FeedFormatError(QStringLiteral("The feed is empty"));

    // A copy, so that the channel's facts can fill gaps for the songs built below while the
    // caller's show stays as it was.
    PodcastShow show = givenShow;
    if (channel) {
        const pugi::xml_node info = doc.document_element().child("channel");
        if (const pugi::xml_node title = info.child("title"))
            channel->title = textContent(title).trimmed();
        if (const pugi::xml_node author = info.child("itunes:author"))
            channel->artistName = textContent(author).trimmed();
        // The "itunes:image" cover goes first and the plain image/url element is only the
        // substitute for a missing or blank one.
        QString cover = QString::fromUtf8(info.child("itunes:image").attribute("href").value()).trimmed();
        if (cover.isEmpty())
            cover = textContent(info.child("image").child("url")).trimmed();
        if (!cover.isEmpty())
            channel->artworkUrl = feedAddress(cover, feedUrl);
        // The show's title becomes the artist of each song. Without this, an imported feed with no
        // title would give its first episodes an empty artist.
        if (show.title.trimmed().isEmpty())
            show.title = channel->title;
        if (!show.artworkUrl)
            show.artworkUrl = channel->artworkUrl;
    }

    QList<PodcastEpisode> episodes;
    std::vector<pugi::xml_node> stack;
    for (pugi::xml_node c = doc.last_child(); c; c = c.previous_sibling())
        stack.push_back(c);
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        if (node.type() != pugi::node_element)
            continue;
        // Children are pushed before the name is tested, so items are found at any depth, whether
        // inside the channel element or beside it.
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
            stack.push_back(c);
        if (!isNamed(node, "item"))
            continue;
        // The limit counts episodes kept, not items seen: with a limit of 40 and 3 early items
        // without audio, the reading goes on to the 43rd item. A limit of 0 gives an empty list.
        if (episodes.size() >= limit)
            break;

        const pugi::xml_node titleNode = node.child("title");
        const QString title = titleNode ? textContent(titleNode).trimmed() : kEpisode;

        QString address;
        const QString enclosureUrl = attr(node.child("enclosure"), "url");
        if (!enclosureUrl.trimmed().isEmpty()) {
            address = enclosureUrl;
        } else {
            // Without a usable enclosure, the first "content" element of any prefix that carries a
            // url is taken. The url test passes over elements of that name that hold only text.
            const pugi::xml_node content = firstDescendant(node, [](const pugi::xml_node& n) {
                return std::strcmp(localName(n), "content") == 0 && *n.attribute("url").value() != '\0';
            });
            address = attr(content, "url");
        }
        // Also covers the null node of a failed search, whose attribute reads as empty.
        if (address.trimmed().isEmpty())
            continue;
        const std::optional<QString> playable = feedAddress(address.trimmed(), feedUrl);
        if (!playable)
            continue;

        // Blank duration elements are passed over, so a later one with text can still be used.
        const pugi::xml_node durationNode = firstDescendant(node, [](const pugi::xml_node& n) {
            return std::strcmp(localName(n), "duration") == 0 && !textContent(n).trimmed().isEmpty();
        });
        const int64_t duration = durationNode ? _parseDurationMs(textContent(durationNode).trimmed()) : 0;

        // Requiring an href leaves out image elements that keep their address in a child element.
        const pugi::xml_node image = firstDescendant(node, [](const pugi::xml_node& n) {
            return std::strcmp(localName(n), "image") == 0 && *n.attribute("href").value() != '\0';
        });
        // The show's cover is the default; the item's own replaces it only when it resolves to a
        // web address.
        std::optional<QString> artwork = show.artworkUrl;
        if (image) {
            if (std::optional<QString> own = feedAddress(attr(image, "href").trimmed(), feedUrl))
                artwork = std::move(own);
        }

        // The id is made from the address as the feed writes it, before trimming and resolving.
        // PodcastSubscriptions finds new episodes by comparing these ids, so a change to this text
        // or its prefix would make known episodes look new. Playback uses the resolved address.
        PodcastEpisode episode{.song = Song{.id = Song::remoteIdFor(QStringLiteral("podrss:") + address),
                                            .title = title,
                                            .artist = show.title,
                                            .album = kPodcast,
                                            .duration = duration,
                                            .data = *playable,
                                            .uri = *playable,
                                            .artworkUrl = artwork,
                                            .sourceKind = SongSourceKind::podcast}};
        // Both need further searches through the item, so they run only for callers that keep the
        // results.
        if (details) {
            episode.publishedMs = publishedMsOf(node);
            episode.description = descriptionOf(node);
        }
        episodes.append(std::move(episode));
    }
    return episodes;
}

QCoro::Task<QList<Song>> PodcastService::_episodesFromItunes(QString showId) {
    const HttpResponse response = co_await _directoryGet(lookupTarget(showId));
    if (response.status != 200)
        co_return QList<Song>{};
    co_return parseLookup(response.text());
}

QList<Song> PodcastService::parseLookup(const QString& body) {
    const OrderedJson answer = json_util::parse(body);
    QList<Song> episodes;
    for (const OrderedJson& result : resultsOf(answer)) {
        if (!result.is_object())
            continue;
        // The directory marks episodes "podcastEpisode" (older answers said "track"); the show's
        // own entry ("kind": "podcast") is never an episode.
        const QString wrapper = textOf(result, "wrapperType").value_or(QString());
        const QString kind = textOf(result, "kind").value_or(QString());
        // Both fields must fit; a matching kind with another wrapper is skipped.
        if (kind != QLatin1String("podcast-episode") ||
            (wrapper != QLatin1String("podcastEpisode") && wrapper != QLatin1String("track")))
            continue;
        // The directory is outside input: only a web address is played.
        const std::optional<QString> checked =
            web_address::checked(firstText(result, {"episodeUrl", "previewUrl"}, QString()));
        if (!checked)
            continue;
        const QString address = *checked;
        const QString title = textOf(result, "trackName").value_or(kEpisode);
        const QString artist = firstText(result, {"collectionName", "artistName"}, kPodcast);
        int64_t duration = 0;
        const auto ms = result.find("trackTimeMillis");
        if (ms != result.end() && !ms->is_null()) {
            // This gives up the whole answer, not just the one entry.
            if (!ms->is_number())
                throw FormatException("trackTimeMillis is not a number");
            // Compared as a double first: converting one out of int64's range is undefined.
            const double value = ms->get<double>();
            // Whole numbers are read directly and fractions are cut off, so 1234.9 gives 1234. The
            // upper limit lies far below 2^53, so the comparison as a double is exact. A value
            // outside the range leaves the duration at 0.
            if (std::isfinite(value) && value >= 0 && value <= double(kLongestDurationMs))
                duration = ms->is_number_float() ? int64_t(value) : ms->get<int64_t>();
        }
        const QString artwork =
            web_address::checked(firstText(result, {"artworkUrl600", "artworkUrl60"}, QString()))
                .value_or(QString());
        // The directory's own number is preferred because it does not depend on the audio address.
        // The "pod:" prefix keeps these ids apart from the "podrss:" ones of feeds.
        const QString key = firstText(result, {"trackId"}, address);
        episodes.append(Song{.id = Song::remoteIdFor(QStringLiteral("pod:") + key),
                             .title = title,
                             .artist = artist,
                             .album = kPodcast,
                             .duration = duration,
                             .data = address,
                             .uri = address,
                             .artworkUrl = artwork.isEmpty() ? std::nullopt : std::optional<QString>(artwork),
                             .sourceKind = SongSourceKind::podcast});
    }
    return episodes;
}

int64_t PodcastService::_parseDurationMs(const QString& text) {
    if (text.isEmpty())
        return 0;
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (digitsOnly.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong seconds = text.toLongLong(&ok);
        // Compared in seconds before multiplying, so the product cannot overflow: the largest
        // value accepted is 31,622,400. "3600" gives 3,600,000, and more digits than 64 bits can
        // hold give 0.
        if (!ok || seconds > kLongestDurationMs / 1000)
            return 0;
        return int64_t(seconds) * 1000;
    }
    const QStringList pieces = text.split(QLatin1Char(':'));
    if (pieces.size() != 2 && pieces.size() != 3)
        return 0;
    // Hours, minutes and seconds as written (an unreadable piece counts 0); a feed can write any
    // number of digits, so every step is checked for overflow.
    static constexpr int64_t unitMs[] = {3600000, 60000, 1000};
    // Two pieces start at the minutes and three at the hours: "45:10" is 45 × 60,000 + 10 × 1,000
    // = 2,710,000, and "1:02:03" is 3,600,000 + 120,000 + 3,000 = 3,723,000. The pieces are not
    // held below 60, so "90:00" is 5,400,000.
    const int64_t* unit = unitMs + (3 - pieces.size());
    int64_t total = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        bool ok = false;
        const qlonglong v = pieces[i].trimmed().toLongLong(&ok);
        int64_t part = 0;
        // An unreadable piece stops at the first test and adds nothing, so "1:xx:03" gives
        // 3,603,000. An overflow in either step makes the whole length unknown.
        if (ok && (__builtin_mul_overflow(int64_t(v), unit[i], &part) ||
                   __builtin_add_overflow(total, part, &total)))
            return 0;
    }
    // Also catches negative sums, such as the -60,000 of "-1:00".
    return plausibleDurationMs(total);
}
