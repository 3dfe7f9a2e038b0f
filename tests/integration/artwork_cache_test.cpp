// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "support/loopback_server.h"
#include "support/test_util.h"
#include "widgets/artwork_cache.h"
#include "widgets/artwork_state.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs ArtworkCache and the ArtworkState slots that show its pictures against a loopback web
// server, with a temporary folder standing in for the application's own. The server's handlers
// build tiny pictures on demand and count each request in hits, so a test can tell a download from
// an answer out of the folder or the list of failures. ArtworkCache is a singleton that outlives
// each test, which is why the fixture clears its memory first, and why tests that lower its static
// limits put them back.
std::string pngBytes(QColor colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ArtworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(dir.path());
        Platform::instance().httpImpl = std::make_unique<NetworkHttpClient>();
        ArtworkCache::instance().forgetFailures();
        ArtworkCache::instance().forgetIndex(); // each test has its own folder
        // The captured name picks the colour: "red" gives red, any other name gives blue. So
        // /green.png is a separate address whose picture has blue pixels.
        server.http().Get(R"(/(\w+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            res.set_content(pngBytes(req.matches[1] == "red" ? Qt::red : Qt::blue), "image/png");
        });
        // No status is set here, so the answer counts as a success. Only the body and its type
        // show that this is no picture.
        server.http().Get("/page", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("<html>not a picture</html>", "text/html");
        });
        server.http().Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.status = 404;
        });
        server.start();
    }
    QString url(const char* path) const { return server.baseUrl() + QString::fromLatin1(path); }
    /// Waits until @p state has finished deciding what to show.
    static bool settled(ArtworkState& state) {
        // True once loading ends, whether a picture was found or not, so callers still have to
        // check the placeholder. A false result means the wait ran out.
        return test_util::spinUntil([&] { return !state.loading(); });
    }

    QTemporaryDir dir;
    LoopbackServer server;
    // Atomic because the server's threads add to it while the test reads it.
    std::atomic<int> hits{0};
};

} // namespace

TEST_F(ArtworkTest, webPictureIsFetchedOnceAndServedFromDisk) {
    ArtworkState first;
    first.setSongId(-5);
    first.setArtworkUrl(QStringLiteral("   ") + url("/red.png")); // used trimmed
    ASSERT_TRUE(test_util::spinUntil([&] { return !first.showPlaceholder(); }));
    const QString path = ArtworkCache::instance().cachePath(url("/red.png"));
    // The expected path is built from the address without the leading spaces, so this also proves
    // the trimming.
    EXPECT_EQ(first.source(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(
        path.startsWith(Platform::instance().paths().cacheDirectory() + QStringLiteral("/artwork_cache/")));
    EXPECT_EQ(QImage(path).pixelColor(0, 0), QColor(Qt::red));

    ArtworkState second;
    second.setArtworkUrl(url("/red.png"));
    ASSERT_TRUE(test_util::spinUntil([&] { return !second.showPlaceholder(); }));
    // The second slot has a state of its own, so a count still at 1 means its picture came from
    // the first slot's download.
    EXPECT_EQ(hits.load(), 1);
}

TEST_F(ArtworkTest, addressesThatAreNotWebAddressesShowThePlaceholderWithoutARequest) {
    const QString addresses[] = {QStringLiteral("content://media/external/audio/albumart/3"),
                                 QStringLiteral("/home/user/Music/cover.png"),
                                 QStringLiteral("file:///tmp/x.png"), QStringLiteral("ftp://host/x.png"),
                                 QStringLiteral("   ")};
    for (const QString& a : addresses) {
        SCOPED_TRACE(a.toStdString());
        ArtworkState state;
        state.setArtworkUrl(a);
        // Checked straight after the setter, with no turn of the event loop: such an address is
        // turned down at once.
        EXPECT_FALSE(state.loading());
        EXPECT_TRUE(state.showPlaceholder());
    }
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(ArtworkTest, failuresShowThePlaceholderAndStoreNothing) {
    // Two kinds of failure: /missing has an error status, while /page succeeds but delivers HTML.
    for (const char* path : {"/missing", "/page"}) {
        SCOPED_TRACE(path);
        ArtworkState state;
        state.setArtworkUrl(url(path));
        ASSERT_TRUE(settled(state));
        EXPECT_TRUE(state.showPlaceholder());
        EXPECT_FALSE(QFileInfo::exists(ArtworkCache::instance().cachePath(url(path))));
    }
    // A dead server too.
    LoopbackServer closed;
    // Started only to obtain a real address; once stopped, nothing answers there and the
    // connection itself fails.
    closed.start();
    const QString dead = closed.baseUrl() + QStringLiteral("/red.png");
    closed.stop();
    ArtworkState state;
    state.setArtworkUrl(dead);
    ASSERT_TRUE(settled(state));
    EXPECT_TRUE(state.showPlaceholder());
}

TEST_F(ArtworkTest, rebuildingWithAnotherAddressReplacesThePictureAndTheSameKeepsIt) {
    ArtworkState state;
    state.setSongId(1);
    state.setArtworkUrl(url("/red.png"));
    ASSERT_TRUE(test_util::spinUntil([&] { return !state.showPlaceholder(); }));
    const QUrl red = state.source();

    state.setArtworkUrl(url("/blue.png"));
    // Both conditions are needed. Just after the address changes the red picture may still be
    // showing, and the first condition alone would then end the wait too early.
    ASSERT_TRUE(test_util::spinUntil([&] { return !state.showPlaceholder() && state.source() != red; }));
    EXPECT_EQ(QImage(state.source().toLocalFile()).pixelColor(0, 0), QColor(Qt::blue));
    const QUrl blue = state.source();

    state.setSongId(2);
    // Looked at twice, at once and after settling, so that neither a short drop to the placeholder
    // nor a late reload goes unnoticed.
    EXPECT_EQ(state.source(), blue);
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(state.source(), blue);
    EXPECT_EQ(hits.load(), 2);

    // Back to a local song: the placeholder.
    state.setArtworkUrl(QString());
    EXPECT_TRUE(state.showPlaceholder());
}

TEST_F(ArtworkTest, oneRequestForSlotsAskingTogether) {
    ArtworkState a, b, c;
    // All three ask before the event loop turns again, so the later two cannot find a finished
    // file and have to share the download under way.
    for (ArtworkState* s : {&a, &b, &c})
        s->setArtworkUrl(url("/green.png"));
    const bool all = test_util::spinUntil(
        [&] { return !a.showPlaceholder() && !b.showPlaceholder() && !c.showPlaceholder(); },
        std::chrono::seconds(3));
    ASSERT_TRUE(all) << a.showPlaceholder() << b.showPlaceholder() << c.showPlaceholder() << a.loading()
                     << b.loading() << c.loading() << " hits " << hits.load();
    EXPECT_EQ(hits.load(), 1);
}

// The folder stays under its size limit by evicting the picture used longest ago.
TEST_F(ArtworkTest, theCacheFolderIsBoundedAndEvictsTheLeastRecentlyUsed) {
    const qint64 savedMax = ArtworkCache::maxCacheBytes;
    ArtworkCache& cache = ArtworkCache::instance();
    cache.forgetIndex();
    // Each fetch runs to its end before the next begins, which gives the pictures a definite order
    // of use.
    const auto fetch = [&](const char* path) { return test_util::run(cache.localFile(url(path))); };
    ASSERT_TRUE(fetch("/red.png"));
    ASSERT_TRUE(fetch("/blue.png"));
    ASSERT_TRUE(fetch("/red.png")); // shown again: now the most recently used
    EXPECT_EQ(hits.load(), 2);
    // Room for two pictures, not three.
    ArtworkCache::maxCacheBytes = cache.cachedBytes() + 10;
    ASSERT_TRUE(fetch("/green.png"));
    ArtworkCache::maxCacheBytes = savedMax;
    EXPECT_TRUE(QFileInfo::exists(cache.cachePath(url("/red.png"))));
    EXPECT_FALSE(QFileInfo::exists(cache.cachePath(url("/blue.png"))));
    EXPECT_TRUE(QFileInfo::exists(cache.cachePath(url("/green.png"))));
    // Adds up the real files to check that the cache's own running total has followed the
    // eviction.
    qint64 onDisk = 0;
    for (const QFileInfo& f : QDir(ArtworkCache::cacheDirectory()).entryInfoList(QDir::Files))
        onDisk += f.size();
    EXPECT_EQ(onDisk, cache.cachedBytes());
}

// The list of failed addresses is bounded: the oldest failure is forgotten and may be tried again.
TEST_F(ArtworkTest, theListOfFailedAddressesIsBounded) {
    const int savedMax = ArtworkCache::maxFailures;
    ArtworkCache::maxFailures = 2;
    ArtworkCache& cache = ArtworkCache::instance();
    const auto fetch = [&](const char* path) { return test_util::run(cache.localFile(url(path))); };
    // The query makes each address different for the cache, while the server matches on the path
    // alone and sends them all to /missing. With room for two, the third failure pushes out n=1
    // and leaves n=2 and n=3.
    EXPECT_FALSE(fetch("/missing?n=1"));
    EXPECT_FALSE(fetch("/missing?n=2"));
    EXPECT_FALSE(fetch("/missing?n=3"));
    EXPECT_EQ(hits.load(), 3);
    EXPECT_FALSE(fetch("/missing?n=3")); // remembered: not asked again
    EXPECT_EQ(hits.load(), 3);
    EXPECT_FALSE(fetch("/missing?n=1")); // forgotten: asked again
    ArtworkCache::maxFailures = savedMax;
    EXPECT_EQ(hits.load(), 4);
}
