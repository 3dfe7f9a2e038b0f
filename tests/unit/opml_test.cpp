// SPDX-License-Identifier: GPL-3.0-or-later
// OPML files as other podcast apps write them, hostile ones, and our own export read back.
#include "services/opml.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Checks reading and writing of podcast feed lists in OPML, using fixture files for the formats
// found in the wild and texts built in place for limits and round trips. Parsing yields a flat
// list of title and address pairs, whatever the nesting, and raises OpmlFormatError for input it
// refuses. Counts are asserted before elements are indexed, so a short list ends the test cleanly.
QList<opml::Feed> parseFixture(const char* name) {
    return opml::parse(
        test_util::readFile(test_util::fixture(QStringLiteral("opml/") + QLatin1String(name))));
}

} // namespace

TEST(Opml, flatAndNestedFilesFromOtherAppsGiveEachFeedOnceInOrder) {
    const QList<opml::Feed> flat = parseFixture("flat_export.opml");
    ASSERT_EQ(flat.size(), 3);
    EXPECT_EQ(flat[0].title, QStringLiteral("Vinyl After Dark"));
    EXPECT_EQ(flat[1].title, QStringLiteral("The Night Shift Kitchen"))
        << "text stands in for a missing title";
    EXPECT_EQ(flat[2].title, QStringLiteral("Slow Trains & Fast Talk"));
    EXPECT_EQ(flat[2].feedUrl, QStringLiteral("https://feeds.example.net/slow-trains"));

    const QList<opml::Feed> nested = parseFixture("nested_folders.opml");
    // Collected into plain lists so that one comparison covers count, order and content.
    QStringList urls, titles;
    for (const opml::Feed& f : nested) {
        urls << f.feedUrl;
        titles << f.title;
    }
    // Folders are walked; the repeat, the local file and the link outline are left out.
    EXPECT_EQ(urls, (QStringList{QStringLiteral("https://feeds.example.org/vinyl-after-dark/rss"),
                                 QStringLiteral("https://feeds.example.org/untitled.xml"),
                                 QStringLiteral("http://brief.example.com/feed")}));
    // The feed without a title is kept with an empty one, since the address is what makes it a
    // feed.
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Vinyl After Dark"), QString(), QStringLiteral("Morning Brief")}));
}

TEST(Opml, entitiesAreNeverExpandedAndWhatIsNotOpmlIsRefused) {
    const QList<opml::Feed> feeds = parseFixture("entities.opml");
    ASSERT_EQ(feeds.size(), 1);
    EXPECT_EQ(feeds[0].feedUrl, QStringLiteral("https://feeds.example.org/safe.xml"));
    // Neither the file nor the "laughs" were read in: the references stay as written.
    EXPECT_EQ(feeds[0].title, QStringLiteral("&secret;&lol2;"));

    // The bodies are broken XML, well-formed XML with another root, nothing at all, and one byte
    // more than kMaxBytes. Only the first 40 bytes go into a failure message, so the oversized
    // body is not printed.
    for (const QByteArray& body : {QByteArray("not xml at all <"), QByteArray("<rss><channel/></rss>"),
                                   QByteArray(), QByteArray(opml::kMaxBytes + 1, ' ')})
        EXPECT_THROW(opml::parse(body), OpmlFormatError) << body.left(40).toStdString();

    // Deep folders do not exhaust the stack.
    QByteArray deep = "<opml><body>";
    // None of these outlines has an xmlUrl, so they count as folders. The single feed sits inside
    // all 20000, and an equal number of end tags keeps the document well-formed.
    for (int i = 0; i < 20000; ++i)
        deep += "<outline text=\"f\">";
    deep += "<outline xmlUrl=\"https://feeds.example.org/deep\"/>";
    for (int i = 0; i < 20000; ++i)
        deep += "</outline>";
    deep += "</body></opml>";
    // Exactly one: the feed is found at the bottom and no folder is mistaken for one.
    EXPECT_EQ(opml::parse(deep).size(), 1);
}

TEST(Opml, ourExportReadsBackAsItWasWithTitlesThatNeedEscaping) {
    // Between them the entries need escaping of &, quotes and angle brackets in a title and of &
    // in an address, carry right-to-left text, and leave a title empty.
    const QList<opml::Feed> feeds = {
        {QStringLiteral("Tom & Jerry's \"Show\" <live>"),
         QStringLiteral("https://a.example.org/rss?x=1&y=2")},
        {QStringLiteral("اردو شو"), QStringLiteral("https://b.example.org/feed")},
        {QString(), QStringLiteral("https://c.example.org/feed")}};
    const QByteArray written = opml::write(feeds, QStringLiteral("Tembro Player"));
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const QList<opml::Feed> back = opml::parse(written);
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Compared with the unescaped originals, so escaping twice or not at all would fail.
        EXPECT_EQ(back[i].title, feeds[i].title);
        EXPECT_EQ(back[i].feedUrl, feeds[i].feedUrl);
    }
}
