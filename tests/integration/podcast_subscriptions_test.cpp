// SPDX-License-Identifier: GPL-3.0-or-later
// Subscribed shows against loopback feeds that change between refreshes: new items, an ETag that
// answers 304, a feed that disappears, and the number of feeds read at once.
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "screens/podcast_episodes_page_state.h"
#include "screens/podcasts_screen_state.h"
#include "services/localization.h"
#include "services/opml.h"
#include "services/podcast_service.h"
#include "services/podcast_subscriptions.h"
#include "support/fake_file_picker.h"
#include "support/fresh_state.h"
#include "support/loopback_server.h"
#include "support/test_util.h"
#include "widgets/snack_bar_service.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

/// A feed of @p count items, newest first, numbered from @p count down to 1.
std::string feedOf(int count, const std::string& title = "Loop Show") {
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0" )"
                      R"(xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd"><channel><title>)" +
                      title +
                      "</title><itunes:author>Loop Author</itunes:author>"
                      R"(<itunes:image href="https://img.example.org/show.jpg"/>)";
    for (int i = count; i > 0; --i) {
        const std::string n = std::to_string(i);
        out += "<item><title>Episode " + n + "</title><pubDate>Sat, 02 Jan 2027 0" + std::to_string(i % 10) +
               ":00:00 GMT</pubDate><description><![CDATA[<p>Notes of <b>episode</b> " + n +
               " &amp; more.</p><p>Second paragraph.</p>]]></description>"
               "<enclosure url=\"https://media.example.org/ep" +
               n + ".mp3\" type=\"audio/mpeg\"/><itunes:duration>10:00</itunes:duration></item>";
    }
    return out + "</channel></rss>";
}

/// Feeds under /feed/<name>: each with its body, its ETag and whether it exists; it answers 304 when
/// the request's If-None-Match is the current ETag. Counts requests and the most served at once.
class FeedServer {
public:
    struct Feed {
        std::string body;
        std::string etag;
        bool gone = false;
    };

    FeedServer() {
        server.http().Get(R"(/feed/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int now = ++_inFlight;
            {
                std::lock_guard lock(_mutex);
                _maxInFlight = std::max(_maxInFlight, now);
                _conditional.push_back(req.get_header_value("If-None-Match"));
            }
            // Held a moment, so that parallel requests overlap and the bound can be seen.
            std::this_thread::sleep_for(std::chrono::milliseconds(_holdMs.load()));
            Feed feed;
            {
                std::lock_guard lock(_mutex);
                feed = _feeds[req.matches[1]];
            }
            --_inFlight;
            if (feed.gone) {
                res.status = 404;
                return;
            }
            if (!feed.etag.empty() && req.get_header_value("If-None-Match") == feed.etag) {
                res.status = 304;
                return;
            }
            if (!feed.etag.empty())
                res.set_header("ETag", feed.etag);
            res.set_content(feed.body, "application/rss+xml; charset=utf-8");
        });
        server.start();
    }
    void set(const std::string& name, Feed feed) {
        std::lock_guard lock(_mutex);
        _feeds[name] = std::move(feed);
    }
    QString url(const std::string& name) const {
        return server.baseUrl() + QStringLiteral("/feed/") + QString::fromStdString(name);
    }
    std::vector<std::string> conditionalHeaders() {
        std::lock_guard lock(_mutex);
        return _conditional;
    }
    int maxInFlight() {
        std::lock_guard lock(_mutex);
        return _maxInFlight;
    }
    void hold(int ms) { _holdMs = ms; }

    LoopbackServer server;

private:
    std::mutex _mutex;
    std::map<std::string, Feed> _feeds;
    std::vector<std::string> _conditional;
    std::atomic<int> _inFlight{0};
    std::atomic<int> _holdMs{0};
    int _maxInFlight = 0;
};

class PodcastSubscriptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_util::freshState();
        Localization::instance().init();
        PodcastService::instance().feedTimeout = 3000ms;
    }
    void TearDown() override {
        subs().resetForTest();
        PodcastService::instance().feedTimeout = 15000ms;
    }
    static PodcastSubscriptions& subs() { return PodcastSubscriptions::instance(); }
    PodcastShow show(const std::string& name, const QString& title = QStringLiteral("Loop Show")) {
        PodcastShow s;
        s.id = QString::fromStdString(name);
        s.title = title;
        s.feedUrl = feeds.url(name);
        return s;
    }
    /// Subscribes and waits for the first read of the feed.
    void subscribeAndRead(const PodcastShow& s) {
        ASSERT_TRUE(subs().subscribe(s));
        ASSERT_TRUE(spinUntil([&] { return subs().hasEpisodes(*s.feedUrl); }));
    }
    int newCount(const QString& feed) { return int(subs().newIdsOf(feed).size()); }

    FeedServer feeds;
};

} // namespace

TEST_F(PodcastSubscriptionsTest, refreshesCountNewItemsAnswer304AndKeepAShowWhoseFeedIsGone) {
    feeds.set("a", {feedOf(60), "\"v1\""});
    const PodcastShow a = show("a");
    subscribeAndRead(a);
    // The whole feed, not the 40 of a search result's page; the first read brings nothing "new".
    EXPECT_EQ(subs().episodesOf(*a.feedUrl).size(), 60);
    EXPECT_EQ(newCount(*a.feedUrl), 0);
    const PodcastEpisode first = subs().episodesOf(*a.feedUrl).first();
    EXPECT_EQ(first.song.title, QStringLiteral("Episode 60"));
    EXPECT_EQ(first.description, QStringLiteral("Notes of episode 60 & more.\nSecond paragraph."));
    EXPECT_EQ(first.publishedMs, QDateTime(QDate(2027, 1, 2), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());

    // Two new items: counted, newest first, and the request carried the validator it was given.
    feeds.set("a", {feedOf(62), "\"v2\""});
    test_util::run(subs().refreshAll());
    EXPECT_EQ(feeds.conditionalHeaders().back(), "\"v1\"");
    EXPECT_EQ(subs().episodesOf(*a.feedUrl).size(), 62);
    const QList<int64_t> fresh = subs().newIdsOf(*a.feedUrl);
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_EQ(fresh[0], subs().episodesOf(*a.feedUrl)[0].song.id);
    EXPECT_EQ(fresh[1], subs().episodesOf(*a.feedUrl)[1].song.id);
    EXPECT_EQ(subs().showsVariant().value(0).toMap().value(QStringLiteral("newCount")).toInt(), 2);

    // Unchanged: the server answers 304, nothing is lost and nothing more is new.
    test_util::run(subs().refreshAll());
    EXPECT_EQ(feeds.conditionalHeaders().back(), "\"v2\"");
    EXPECT_EQ(subs().episodesOf(*a.feedUrl).size(), 62);
    EXPECT_EQ(newCount(*a.feedUrl), 2);
    EXPECT_FALSE(subs().subscription(*a.feedUrl)->unavailable);

    // Gone: the show stays with its episodes, marked unreachable; back again, the mark goes.
    feeds.set("a", {feedOf(62), "\"v2\"", true});
    test_util::run(subs().refreshAll());
    EXPECT_TRUE(subs().subscription(*a.feedUrl)->unavailable);
    EXPECT_EQ(subs().episodesOf(*a.feedUrl).size(), 62);
    feeds.set("a", {feedOf(63), "\"v3\""});
    test_util::run(subs().refreshAll());
    EXPECT_FALSE(subs().subscription(*a.feedUrl)->unavailable);
    EXPECT_EQ(newCount(*a.feedUrl), 3);

    // Opening the show marks the new ones on the page and makes them seen.
    PodcastEpisodesPageState page;
    QVariantMap map{{QStringLiteral("id"), a.id},
                    {QStringLiteral("title"), a.title},
                    {QStringLiteral("feedUrl"), *a.feedUrl}};
    page.setShow(map);
    EXPECT_TRUE(page.subscribed());
    EXPECT_EQ(page.model()->count(), 63);
    EXPECT_TRUE(page.isNew(0));
    EXPECT_TRUE(page.isNew(2));
    EXPECT_FALSE(page.isNew(3));
    EXPECT_EQ(newCount(*a.feedUrl), 0);
    EXPECT_FALSE(page.publishedText(0).isEmpty());
}

TEST_F(PodcastSubscriptionsTest, subscriptionsAndEpisodesOutliveARestartAndUnsubscribeForgetsThem) {
    feeds.set("b", {feedOf(5, "Channel Title"), "\"b1\""});
    // A show known only by its address (an imported file without titles) takes the channel's.
    subscribeAndRead(show("b", QString()));
    const QString feed = feeds.url("b");
    EXPECT_EQ(subs().subscription(feed)->show.title, QStringLiteral("Channel Title"));
    EXPECT_EQ(subs().subscription(feed)->show.artistName, QStringLiteral("Loop Author"));
    feeds.set("b", {feedOf(6, "Channel Title"), "\"b2\""});
    test_util::run(subs().refreshAll());
    subs().waitForWorker();
    ASSERT_TRUE(QFile::exists(PodcastSubscriptions::cacheFileFor(feed)));

    // A new start: the stored list and the cached episodes come back; the validator is sent again.
    subs().resetForTest();
    feeds.set("b", {feedOf(6, "Channel Title"), "\"b2\""});
    test_util::run(subs().start());
    ASSERT_EQ(subs().count(), 1);
    EXPECT_EQ(subs().episodesOf(feed).size(), 6);
    EXPECT_EQ(newCount(feed), 1);
    EXPECT_EQ(feeds.conditionalHeaders().back(), "\"b2\"");

    subs().unsubscribe(feed);
    subs().waitForWorker();
    EXPECT_EQ(subs().count(), 0);
    EXPECT_FALSE(QFile::exists(PodcastSubscriptions::cacheFileFor(feed)));
    EXPECT_EQ(
        Platform::instance().preferences().getString(pref_keys::podcastSubscriptions).value_or(QString()),
        QStringLiteral("[]"));
}

TEST_F(PodcastSubscriptionsTest, aRefreshReadsAtMostFourFeedsAtOnceAndEveryOne) {
    feeds.hold(60);
    for (int i = 0; i < 10; ++i) {
        const std::string name = "s" + std::to_string(i);
        feeds.set(name, {feedOf(3), ""});
        ASSERT_TRUE(subs().subscribe(show(name)));
    }
    ASSERT_TRUE(spinUntil([&] {
        for (const PodcastSubscription& s : subs().subscriptions())
            if (!subs().hasEpisodes(*s.show.feedUrl))
                return false;
        return true;
    }));
    // The first reads of new subscriptions and a refresh of all share the same few lanes.
    EXPECT_LE(feeds.maxInFlight(), PodcastSubscriptions::kMaxParallel);
    test_util::run(subs().refreshAll());
    EXPECT_LE(feeds.maxInFlight(), PodcastSubscriptions::kMaxParallel);
    EXPECT_GE(feeds.maxInFlight(), 2);
    EXPECT_EQ(subs().refreshDone(), 10);
}

TEST_F(PodcastSubscriptionsTest, opmlFromTheDialogAndFromADropSubscribesAndTheExportReadsBack) {
    auto picker = std::make_unique<FakeFilePicker>();
    FakeFilePicker& dialogs = *picker;
    Platform::instance().filePickerImpl = std::move(picker);
    feeds.set("x", {feedOf(3, "Show X"), "\"x\""});
    feeds.set("y", {feedOf(4, "Show Y From Its Feed"), "\"y\""});
    feeds.set("z", {feedOf(2, "Show Z"), ""});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("from another app.opml"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(("<?xml version=\"1.0\"?><opml version=\"1.0\"><body><outline text=\"Folder\">"
                   "<outline text=\"Show X\" type=\"rss\" xmlUrl=\"" +
                   feeds.url("x").toUtf8() + "\"/><outline type=\"rss\" xmlUrl=\"" + feeds.url("y").toUtf8() +
                   "\"/></outline><outline text=\"again\" xmlUrl=\"" + feeds.url("x").toUtf8() +
                   "\"/></body></opml>"));
    }
    PodcastsScreenState tab;
    SnackBarService::instance().clear();
    dialogs.files = QList<PickedFile>{PickedFile{file, QStringLiteral("from another app.opml")}};
    tab.importOpml();
    ASSERT_TRUE(spinUntil(
        [&] { return subs().count() == 2 && !subs().refreshing() && subs().hasEpisodes(feeds.url("y")); }));
    EXPECT_EQ(dialogs.lastExtensions, (QStringList{QStringLiteral("opml"), QStringLiteral("xml")}));
    EXPECT_EQ(
        SnackBarService::instance().text(),
        Localization::instance().plural(QStringLiteral("opml_imported"), 2,
                                        {{QStringLiteral("name"), QStringLiteral("from another app.opml")}}));
    // The file named no title for y: the feed's channel gives it.
    EXPECT_EQ(subs().subscription(feeds.url("y"))->show.title, QStringLiteral("Show Y From Its Feed"));
    EXPECT_EQ(subs().episodesOf(feeds.url("y")).size(), 4);

    // The same file again adds nothing; a dropped file adds its feed; other files are not taken.
    test_util::run(tab.importOpmlFiles({file}));
    EXPECT_EQ(subs().count(), 2);
    const QString dropped = dir.filePath(QStringLiteral("dropped.xml"));
    {
        QFile out(dropped);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(opml::write({{QStringLiteral("Show Z"), feeds.url("z")}}, QStringLiteral("x")));
    }
    EXPECT_FALSE(tab.acceptsDrop({QUrl::fromLocalFile(dir.filePath(QStringLiteral("song.mp3"))),
                                  QUrl(QStringLiteral("https://example.org/list.opml"))}));
    ASSERT_TRUE(tab.acceptsDrop({QUrl::fromLocalFile(dropped)}));
    tab.importDropped({QUrl::fromLocalFile(dropped)});
    ASSERT_TRUE(spinUntil([&] { return subs().count() == 3; }));
    // A file that is no OPML says so by name.
    const QString broken = dir.filePath(QStringLiteral("broken.opml"));
    {
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<opml><body><outline");
    }
    SnackBarService::instance().clear();
    test_util::run(tab.importOpmlFiles({broken}));
    EXPECT_EQ(SnackBarService::instance().text(),
              Localization::instance().tr(QStringLiteral("opml_import_failed"),
                                          {{QStringLiteral("name"), QStringLiteral("broken.opml")}}));

    // Export: every show, read back as it went out; an existing file is replaced only when asked.
    const QString target = dir.filePath(QStringLiteral("export.opml"));
    dialogs.savePath = target;
    tab.exportOpml();
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(target); }));
    QList<opml::Feed> back = opml::parse(test_util::readFile(target));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1].title, QStringLiteral("Show Y From Its Feed"));
    EXPECT_EQ(back[2].feedUrl, feeds.url("z"));
    {
        QFile keep(target);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("keep me");
    }
    QSignalSpy asked(&tab, &PodcastsScreenState::replaceRequested);
    tab.exportOpml();
    ASSERT_TRUE(spinUntil([&] { return asked.count() == 1; }));
    EXPECT_EQ(asked.first().at(0).toString(), QStringLiteral("export.opml"));
    tab.answerReplace(false);
    EXPECT_EQ(test_util::readFile(target), QByteArray("keep me"));
    tab.exportOpml();
    ASSERT_TRUE(spinUntil([&] { return asked.count() == 2; }));
    tab.answerReplace(true);
    EXPECT_EQ(opml::parse(test_util::readFile(target)).size(), 3);
}
