// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the podcast directory's answers and the shows' RSS feeds, including feeds written to hurt.
#include "services/podcast_service.h"

#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

const QUrl kFeedUrl(QStringLiteral("https://feeds.example.org/show/rss"));

// The show handed to parseFeed together with the feed body. An item that brings no cover of its
// own gets this artworkUrl, which the recorded-feed test checks by comparing against a fresh copy
// from here.
PodcastShow vinylShow() {
    PodcastShow show;
    show.id = QStringLiteral("1742210087");
    show.title = QStringLiteral("Vinyl After Dark");
    show.artistName = QStringLiteral("Nightjar Audio Collective");
    show.artworkUrl = QStringLiteral("https://img.example.com/vad/600.jpg");
    show.feedUrl = kFeedUrl.toString();
    return show;
}

// The charset argument plays the part of what the server declared. Left empty, the encoding has to
// come from the body itself: its XML declaration or a byte order mark.
QList<Song> feed(const QByteArray& body, const QString& charset = {}) {
    return PodcastService::parseFeed(body, charset, vinylShow(), kFeedUrl);
}

/// A feed of @p items given as the inner XML of each item.
QByteArray feedOf(const QList<QByteArray>& items, const QByteArray& prolog = R"(<?xml version="1.0"?>)") {
    // The prolog goes first because an XML declaration may stand only at the very start of a
    // document. Both namespace prefixes are declared on the root so that items may use itunes: and
    // media: elements. Items are pasted in unescaped, which lets a test pass raw bytes in any
    // encoding.
    QByteArray out = prolog + R"(<rss xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd" )"
                              R"(xmlns:media="http://search.yahoo.com/mrss/"><channel><title>T</title>)";
    for (const QByteArray& item : items)
        out += "<item>" + item + "</item>";
    return out + "</channel></rss>";
}

} // namespace

TEST(PodcastDuration, everyWrittenForm) {
    const struct {
        const char* text;
        int64_t ms;
    } cases[] = {
        {"1:02:03", 3723000},
        {"45:10", 2710000},
        {"3600", 3600000},
        {"00:38:07", 2287000},
        {"1:01", 61000},
        {"12.5", 0},
        {"1:2:3:4", 0},
        {"10:xx", 600000},
        {"", 0},
        {" 1 : 05 ", 65000},
        {"99999999999999999999", 0},
        // Lengths no episode has, however written, are unknown rather than overflowing.
        {"99999999999999999:00:00", 0},
        {"99999999999999999:00", 0},
        {"1:9223372036854775807:00", 0},
        {"2562047788015:00:00", 0},
        {"9999999999", 0},
        {"-5:00", 0},
        {"8000:00:00", 28800000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PodcastService::_parseDurationMs(QString::fromUtf8(c.text)), c.ms) << c.text;
}

TEST(PodcastDirectoryAnswers, searchResultsInOrderWithTheirFallbacks) {
    const QList<PodcastShow> shows = PodcastService::parseSearch(QString::fromUtf8(
        test_util::readFile(test_util::fixture(QStringLiteral("itunes/search_music.json")))));
    ASSERT_EQ(shows.size(), 10);
    EXPECT_EQ(shows[0].title, QStringLiteral("The Quiet Chord"));
    EXPECT_EQ(shows[2].id, QStringLiteral("1742210087"));
    EXPECT_EQ(shows[2].feedUrl, QStringLiteral("https://feeds.example.org/vinyl-after-dark/rss"));
    EXPECT_TRUE(shows[2].artworkUrl->endsWith(QStringLiteral("600x600bb.jpg")));
    EXPECT_EQ(shows[7].title, QStringLiteral("Bassline Letters"));
    // A show without a feed address stays in the list with an empty optional rather than an empty
    // string, so code that reads feedUrl has to test it before use.
    EXPECT_FALSE(shows[7].feedUrl.has_value());
    // Only a track id and name: still a show, by "Podcast", without cover or feed.
    EXPECT_EQ(shows[9].id, QStringLiteral("1678802231"));
    EXPECT_EQ(shows[9].title, QStringLiteral("Choir of One"));
    EXPECT_EQ(shows[9].artistName, QStringLiteral("Podcast"));
    EXPECT_FALSE(shows[9].artworkUrl.has_value());

    // An id without any name, and a name without any id, are no shows.
    EXPECT_TRUE(
        PodcastService::parseSearch(QStringLiteral(R"({"results":[{"collectionId":5},{"trackName":"x"},7]})"))
            .isEmpty());
    // An object without "results" is a valid answer with no shows. A root that is no object, or
    // text that is no JSON, throws instead, so a caller can tell "nothing found" from "not an
    // answer".
    EXPECT_TRUE(PodcastService::parseSearch(QStringLiteral("{}")).isEmpty());
    EXPECT_THROW(PodcastService::parseSearch(QStringLiteral("[]")), FormatException);
    EXPECT_THROW(PodcastService::parseSearch(QStringLiteral("<html>")), FormatException);
}

TEST(PodcastDirectoryAnswers, lookupListsEpisodesByKindAndSkipsTheShow) {
    const QList<Song> episodes = PodcastService::parseLookup(QString::fromUtf8(
        test_util::readFile(test_util::fixture(QStringLiteral("itunes/lookup_episodes.json")))));
    // Every episode of the answer ("wrapperType": "podcastEpisode"), none of them the show itself.
    ASSERT_EQ(episodes.size(), 15);
    const Song& first = episodes.first();
    EXPECT_EQ(first.title, QStringLiteral("Ep. 212 – The Last Jukebox in Town"));
    EXPECT_EQ(first.artist, QStringLiteral("Vinyl After Dark"));
    EXPECT_EQ(first.album, QStringLiteral("Podcast"));
    EXPECT_EQ(first.duration, 3723000);
    EXPECT_EQ(first.id, Song::remoteIdFor(QStringLiteral("pod:1000700290652")));
    EXPECT_EQ(first.sourceKind, SongSourceKind::podcast);
    EXPECT_EQ(first.uri, first.data);
    // A preview address stands in for a missing episode address; a missing length is 0.
    EXPECT_EQ(episodes[2].data,
              QStringLiteral("https://media.example.org/vinyl-after-dark/vad-210.mp3?dest-id=41337"));
    EXPECT_EQ(episodes[5].duration, 0);

    const auto lookup = [](const char* results) {
        return PodcastService::parseLookup(
            QStringLiteral(R"({"results":[%1]})").arg(QString::fromUtf8(results)));
    };
    // The older "track" form of an episode is listed too; the show and other kinds are not.
    EXPECT_EQ(
        lookup(
            R"({"wrapperType":"track","kind":"podcast-episode","trackId":1,"episodeUrl":"http://a/1.mp3"})")
            .size(),
        1);
    EXPECT_TRUE(
        lookup(R"({"wrapperType":"collection","kind":"podcast-episode","episodeUrl":"http://a/1.mp3"},)"
               R"({"wrapperType":"track","kind":"podcast","feedUrl":"http://a/rss"},)"
               R"({"wrapperType":"podcastEpisode","kind":"podcast-episode","episodeUrl":"  "})")
            .isEmpty());
    const Song bare =
        lookup(R"({"wrapperType":"podcastEpisode","kind":"podcast-episode","previewUrl":" http://a/p.mp3 ",)"
               R"("trackTimeMillis":1500.9,"artworkUrl600":""})")
            .value(0);
    EXPECT_EQ(bare.title, QStringLiteral("Episode"));
    EXPECT_EQ(bare.artist, QStringLiteral("Podcast"));
    EXPECT_EQ(bare.duration, 1500);
    EXPECT_EQ(bare.data, QStringLiteral("http://a/p.mp3"));
    EXPECT_EQ(bare.id, Song::remoteIdFor(QStringLiteral("pod:http://a/p.mp3")));
    EXPECT_FALSE(bare.artworkUrl.has_value());
    EXPECT_THROW(
        lookup(R"({"wrapperType":"podcastEpisode","kind":"podcast-episode","episodeUrl":"http://a/1.mp3",)"
               R"("trackTimeMillis":"long"})"),
        FormatException);
    // Numbers out of any episode's range give an unknown length, never an overflowing conversion.
    for (const char* millis : {"1e300", "-1e300", "9.3e18", "18446744073709551615", "-5", "1e18"}) {
        SCOPED_TRACE(millis);
        const QList<Song> one = lookup(
            (QByteArray(
                 R"({"wrapperType":"podcastEpisode","kind":"podcast-episode","episodeUrl":"http://a/1.mp3",)"
                 R"("trackTimeMillis":)") +
             millis + "}")
                .constData());
        ASSERT_EQ(one.size(), 1);
        EXPECT_EQ(one[0].duration, 0);
    }
}

TEST(PodcastFeed, recordedFeedGivesEveryItemWithItsRules) {
    const QList<Song> episodes =
        feed(test_util::readFile(test_util::fixture(QStringLiteral("rss/feed_basic.xml"))));
    ASSERT_EQ(episodes.size(), 20);
    const Song& first = episodes[0];
    EXPECT_EQ(first.title, QStringLiteral("Ep. 212 – The Last Jukebox in Town"));
    EXPECT_EQ(first.artist, QStringLiteral("Vinyl After Dark"));
    EXPECT_EQ(first.duration, 3723000);
    EXPECT_EQ(first.data,
              QStringLiteral("https://media.example.org/vinyl-after-dark/vad-212.mp3?dest-id=41337"));
    // The feed's id comes from the enclosure address and not from the title or position, so new
    // episodes placed above this one leave its id unchanged.
    EXPECT_EQ(first.id, Song::remoteIdFor(QStringLiteral("podrss:") + first.data));
    EXPECT_EQ(first.artworkUrl, vinylShow().artworkUrl);
    EXPECT_EQ(episodes[1].duration, 2710000);
    // Its own cover; a blank enclosure with a media:content address; no title at all.
    EXPECT_EQ(episodes[2].artworkUrl,
              QStringLiteral("https://img.example.org/vinyl-after-dark/ep210-summer.jpg"));
    EXPECT_EQ(episodes[2].duration, 3600000);
    EXPECT_EQ(episodes[4].data, QStringLiteral("https://cdn.example.net/vinyl-after-dark/vad-208.mp3"));
    EXPECT_EQ(episodes[8].title, QStringLiteral("Episode"));
    EXPECT_EQ(episodes[9].title, QStringLiteral("Ep. 203 – Warped Records & Warm Tea"));
    EXPECT_EQ(episodes[14].duration, 61000);
}

TEST(PodcastFeed, takesTheFirstFortyPlayableItemsInOrder) {
    // Of each three items the middle one is silent, which leaves 80 playable out of 120, twice the
    // limit. Forty playable items fill twenty groups of three, numbers 0 to 59, so the last one
    // taken is "ep 59". If silent items used up the limit, the list would end near "ep 39" with
    // fewer entries.
    QList<QByteArray> items;
    for (int i = 0; i < 120; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Every third item has nothing to play.
        items << (i % 3 == 1
                      ? "<title>silent " + n + "</title>"
                      : "<title>ep " + n + "</title><enclosure url=\"https://a.example/" + n + ".mp3\"/>");
    }
    const QList<Song> episodes = feed(feedOf(items));
    ASSERT_EQ(episodes.size(), 40);
    EXPECT_EQ(episodes.first().title, QStringLiteral("ep 0"));
    EXPECT_EQ(episodes[1].title, QStringLiteral("ep 2"));
    EXPECT_EQ(episodes.last().title, QStringLiteral("ep 59"));
}

TEST(PodcastFeed, hostileFeedsAreReadSafelyOrRefusedClearly) {
    // Not XML at all: a clear error, which sends the caller to the directory.
    EXPECT_THROW(feed("<!DOCTYPE html><html><body><p>Moved<br></body></html>"), FeedFormatError);
    EXPECT_THROW(feed("{\"not\":\"a feed\"}"), FeedFormatError);
    EXPECT_THROW(feed(""), FeedFormatError);

    // Entity expansion bomb: the DTD is skipped, nothing grows.
    QByteArray bomb = R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY lol "lol">)";
    // Each entity refers twice to the one before it, so the text doubles at every step: lol1 would
    // be two "lol", and lol9 would be 2^9 = 512 of them, 1536 characters.
    for (int i = 1; i <= 9; ++i)
        bomb += QByteArray("<!ENTITY lol") + QByteArray::number(i) + " \"" + QByteArray("&lol") +
                (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ";" + QByteArray("&lol") +
                (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ";\">";
    bomb +=
        R"(]><rss><channel><item><title>&lol9;</title><enclosure url="https://a.example/1.mp3"/></item></channel></rss>)";
    const QList<Song> laughs = feed(bomb);
    ASSERT_EQ(laughs.size(), 1);
    // A bound well under 1536 is enough to tell that the entity was not expanded. The exact title
    // is left open, and the size check above shows that an unresolved entity does not cost the
    // episode.
    EXPECT_LT(laughs[0].title.size(), 20);

    // External entities are never fetched or read.
    const QByteArray external =
        R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY secret SYSTEM "file:///etc/passwd">]>)"
        R"(<rss><channel><item><title>a&secret;b</title><enclosure url="https://a.example/1.mp3"/></item></channel></rss>)";
    const QList<Song> xxe = feed(external);
    ASSERT_EQ(xxe.size(), 1);
    // "root:" is how a passwd file on Unix normally begins, so finding it would mean the file's
    // text had been inserted between "a" and "b".
    EXPECT_FALSE(xxe[0].title.contains(QStringLiteral("root:")));

    // Items without enclosures are skipped; relative and scheme-less addresses are taken from the
    // feed's own address; other schemes are refused.
    const QList<Song> addresses = feed(feedOf({
        "<title>none</title>",
        "<title>rel</title><enclosure url=\"../media/1.mp3\"/>",
        "<title>root</title><enclosure url=\"/media/2.mp3\"/>",
        "<title>nohttp</title><enclosure url=\"//cdn.example.net/3.mp3\"/>",
        "<title>local</title><enclosure url=\"file:///home/user/secret.mp3\"/>",
        "<title>blank</title><enclosure url=\"   \"/>",
    }));
    // Six items go in and three come out: "none", "local" and "blank" are dropped. The indexes
    // below therefore count the kept items, so that "rel" is 0, "root" is 1 and "nohttp" is 2, the
    // last taking https from the feed's address.
    ASSERT_EQ(addresses.size(), 3);
    EXPECT_EQ(addresses[0].data, QStringLiteral("https://feeds.example.org/media/1.mp3"));
    EXPECT_EQ(addresses[1].data, QStringLiteral("https://feeds.example.org/media/2.mp3"));
    EXPECT_EQ(addresses[2].data, QStringLiteral("https://cdn.example.net/3.mp3"));
    // The id stays the address as the feed wrote it.
    EXPECT_EQ(addresses[0].id, Song::remoteIdFor(QStringLiteral("podrss:../media/1.mp3")));
}

TEST(PodcastFeed, textInTheDeclaredCharsetIsDecoded) {
    // In windows-1252 the byte 96 is an en dash, while in Latin-1 it is a control character, and
    // E9 followed by a space is not valid UTF-8. The expected title therefore comes out only if
    // the declared charset is really used.
    const QByteArray item =
        "<title>Caf\xE9 \x96 Cr\xE8me</title><enclosure url=\"https://a.example/1.mp3\"/>";
    const QString expected = QStringLiteral("Café – Crème");
    // Declared in the feed.
    EXPECT_EQ(feed(feedOf({item}, R"(<?xml version="1.0" encoding="windows-1252"?>)")).value(0).title,
              expected);
    // Declared only by the server.
    EXPECT_EQ(feed(feedOf({item}), QStringLiteral("windows-1252")).value(0).title, expected);
    // Latin-1 proper (no dash there).
    const QByteArray latin = "<title>Caf\xE9</title><enclosure url=\"https://a.example/1.mp3\"/>";
    EXPECT_EQ(feed(feedOf({latin}, R"(<?xml version='1.0' encoding='ISO-8859-1'?>)")).value(0).title,
              QStringLiteral("Café"));
    // UTF-16 with a byte order mark.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text =
        QString::fromUtf8(feedOf({"<title>Ünïcode</title><enclosure url=\"https://a.example/1.mp3\"/>"},
                                 R"(<?xml version="1.0" encoding="UTF-16"?>)"));
    // The units are copied as they lie in memory, two bytes each, behind the FF FE mark that
    // announces little-endian order. The size must be doubled because QString counts 16-bit units,
    // not bytes.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(feed(utf16).value(0).title, QStringLiteral("Ünïcode"));
}
