// SPDX-License-Identifier: GPL-3.0-or-later
// Share pictures and texts: the exact texts, the picture of a card at three pixels per point under the
// software renderer, and a share image that a planted link cannot redirect.
#include "services/share_service.h"

#include "platform/app_settings.h"
#include "platform/platform.h"
#include "services/localization.h"
#include "support/test_util.h"
#include "widgets/card_backdrop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using test_util::run;

namespace {

/// Remembers what was handed over, and can refuse files.
class RecordingShare : public ShareFacility {
public:
    QCoro::Task<bool> shareFiles(QStringList paths, QString text) override {
        files.append({paths, text});
        co_return !refuseFiles;
    }
    QCoro::Task<bool> shareText(QString text) override {
        texts.append(text);
        co_return true;
    }
    QList<QPair<QStringList, QString>> files;
    QStringList texts;
    bool refuseFiles = false; ///< like a desktop where no file manager can show the picture
};

/// A window showing one card face (gradient and glow) of 120 × 80 points with a glow of 10.
struct CardWindow {
    // The item measures 140 × 100 because the glow takes 10 points on each side: 140 - 2 × 10 =
    // 120 and 100 - 2 × 10 = 80 for the face. Placed at (20, 20), it ends at (160, 120) and fits
    // inside the 200 × 160 window.
    CardWindow() {
        window.resize(200, 160);
        window.setColor(Qt::black);
        card = new CardBackdrop(window.contentItem());
        card->setSize(QSizeF(140, 100));
        card->setPosition(QPointF(20, 20));
        card->setGlowSize(10);
        card->setGlowColor(QColor(255, 0, 128));
        card->setStartColor(QColor(255, 0, 128));
        card->setEndColor(QColor(0, 200, 255));
        card->setPaintScale(ShareService::kImageScale);
        window.show();
    }
    QQuickWindow window;
    // Parented to the window's content item, which deletes it, so the pointer must not outlive the
    // window.
    CardBackdrop* card = nullptr;
};

class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The saved pointer starts out null, so this swap empties the platform's slot while
        // keeping the real provider; the next line fills the slot again.
        std::swap(Platform::instance().pathsImpl, savedPaths);
        Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(dir.path());
        std::swap(Platform::instance().shareImpl, savedShare);
        auto recording = std::make_unique<RecordingShare>();
        // Taken before the move, since the platform owns the recorder from then on. The pointer
        // stays good through the whole test body.
        share = recording.get();
        Platform::instance().shareImpl = std::move(recording);
        AppSettings::instance().setOverride(QStringLiteral("store_base_url"),
                                            QStringLiteral("https://store.example"));
    }
    void TearDown() override {
        // Swapping back restores the real providers and leaves the test's own in the fixture,
        // which destroys them together with itself.
        std::swap(Platform::instance().pathsImpl, savedPaths);
        std::swap(Platform::instance().shareImpl, savedShare);
        AppSettings::instance().setOverride(QStringLiteral("store_base_url"), QString());
    }
    // Pictures are expected in the "tmp" folder below the path provider's root, which is the
    // fixture's own directory.
    QString imagePath(const QString& name) const { return dir.path() + QStringLiteral("/tmp/") + name; }

    QTemporaryDir dir;
    std::unique_ptr<PathProvider> savedPaths;
    std::unique_ptr<ShareFacility> savedShare;
    RecordingShare* share = nullptr;
};

} // namespace

TEST_F(ShareTest, textsAreExact) {
    ASSERT_TRUE(Localization::instance().init());
    Localization::instance().setLocale(QStringLiteral("en"));
    const QString tier = Localization::instance().tr(QStringLiteral("vibe_tier_3"));
    // Checked on its own first, so that a changed translation shows up here and not as a puzzling
    // mismatch in the longer share text.
    EXPECT_EQ(tier, QStringLiteral("Rhythm Rider"));
    EXPECT_EQ(ShareService::vibeDnaShareText(3, tier, 512),
              QStringLiteral(
                  "🧬 My Vibe DNA on Tembro Player — Level 3 Rhythm Rider · 512 mins\nDownload now\n"
                  "https://store.example/store/apps/details?id=com.tembrolabs.tembroplayer"));
    EXPECT_EQ(ShareService::holographicShareText(QStringLiteral("Night Drive"), QStringLiteral("Aria Vale")),
              QStringLiteral("🎧 Now vibing to Night Drive by Aria Vale on Tembro Player\nDownload now\n"
                             "https://store.example/store/apps/details?id=com.tembrolabs.tembroplayer"));
}

TEST_F(ShareTest, aCardIsPicturedAtThreePixelsPerPointWithItsGlow) {
    CardWindow shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    const QByteArray png = run(ShareService::_capturePng(shown.card));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    // The picture covers the whole item, glow margin included: 140 × 3 = 420 and 100 × 3 = 300.
    // The face alone would give 360 × 240.
    EXPECT_EQ(image.size(), QSize(420, 300));
    // Not one flat colour: the gradient runs from pink to blue corner to corner…
    const QColor pink = image.pixelColor(image.width() * 0.2, image.height() * 0.2);
    // The samples lie at pixels (84, 60) and (336, 240), both inside the face, which spans 30 to
    // 390 across and 30 to 270 down. The end colours differ by 255 in red and 127 in blue, so a
    // required gap of 60 leaves room for samples that are not at the very corners.
    const QColor blue = image.pixelColor(image.width() * 0.8, image.height() * 0.8);
    EXPECT_GT(pink.red(), blue.red() + 60);
    EXPECT_GT(blue.blue(), pink.blue() + 60);
    // …and the glow lies in the margin around the card, fading to nothing at the picture's rim.
    const QColor glow = image.pixelColor(image.width() / 2, 3 * 10 - 4);
    // Row 3 × 10 - 4 = 26 is four pixels above the face, which starts at row 30, so any colour
    // here comes from the glow.
    EXPECT_GT(glow.alpha(), 0);
    // A transparent corner also shows that the window's black background is not part of the
    // picture.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    // A card no longer on screen gives no picture.
    shown.card->setVisible(false);
    EXPECT_TRUE(run(ShareService::_capturePng(shown.card)).isEmpty());
    EXPECT_TRUE(run(ShareService::_capturePng(nullptr)).isEmpty());
}

TEST_F(ShareTest, aPlantedLinkDoesNotRedirectTheImage) {
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        // The inner scope closes the file, so its bytes are on disk before anything links to it or
        // reads it back.
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    const QString target = imagePath(ShareService::kVibeDnaImageName);
    // The folder has to exist before the link can be made, as nothing has been written there yet.
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(QFile::link(victim, target));

    // An ordinary open for writing would follow the link and overwrite victim.txt. The write has
    // to put a regular file in the link's place and still return the same path.
    EXPECT_EQ(ShareService::_writeImage(ShareService::kVibeDnaImageName, QByteArray("PNGDATA")), target);
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(test_util::readFile(target), QByteArray("PNGDATA"));
    EXPECT_EQ(test_util::readFile(victim), QByteArray("precious"));
    // Written again: replaced, and no temporary file is left behind.
    ShareService::_writeImage(ShareService::kVibeDnaImageName, QByteArray("NEWER"));
    EXPECT_EQ(test_util::readFile(target), QByteArray("NEWER"));
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ShareTest, theCardGoesWithItsTextAndAFailedWriteSharesTheTextAlone) {
    CardWindow shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    int captured = 0;
    auto outcome = run(ShareService::shareHolographicCardImage(
        shown.card, QStringLiteral("Night Drive"), QStringLiteral("Aria Vale"), [&] { ++captured; }));
    // The callback must run exactly once per shared picture, not once per step.
    EXPECT_EQ(captured, 1);
    ASSERT_EQ(share->files.size(), 1);
    EXPECT_EQ(share->files[0].first, QStringList{imagePath(ShareService::kHolographicImageName)});
    EXPECT_EQ(share->files[0].second,
              ShareService::holographicShareText(QStringLiteral("Night Drive"), QStringLiteral("Aria Vale")));
    EXPECT_EQ(outcome.imagePath, imagePath(ShareService::kHolographicImageName));
    // Decoding the stored file shows that the complete picture reached the disk, not just that a
    // path was reported.
    EXPECT_TRUE(QImage(outcome.imagePath).size() == QSize(420, 300));

    // The temporary folder cannot take the file: the text goes alone.
    Platform::instance().pathsImpl =
        std::make_unique<FixedPathProvider>(QStringLiteral("/proc/self/nothing"));
    // Folders and files cannot be created under /proc, even by root, so the write fails whatever
    // rights the test runs with.
    outcome = run(ShareService::shareVibeDnaCardImage(shown.card, 3, QStringLiteral("Rhythm Rider"), 512));
    EXPECT_TRUE(outcome.imagePath.isEmpty());
    EXPECT_TRUE(outcome.ok);
    // Still the one entry from the first share: the failed write must not hand over a file, yet
    // the outcome counts as successful because the text went out.
    EXPECT_EQ(share->files.size(), 1);
    EXPECT_EQ(share->texts,
              QStringList{ShareService::vibeDnaShareText(3, QStringLiteral("Rhythm Rider"), 512)});

    // So does a card that is gone before it could be pictured.
    outcome = run(ShareService::shareVibeDnaCardImage(nullptr, 1, QStringLiteral("Fresh Ears"), 0));
    EXPECT_TRUE(outcome.imagePath.isEmpty());
    // One text from the failed write and one from the null card.
    EXPECT_EQ(share->texts.size(), 2);
}

// A picture nothing could show is not reported as shared: the text goes alone, so the user is told
// "text copied" rather than "picture saved".
TEST_F(ShareTest, aPictureNoFileManagerShowedLeavesTheTextAlone) {
    CardWindow shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    share->refuseFiles = true;
    const auto outcome = run(ShareService::shareHolographicCardImage(
        shown.card, QStringLiteral("Night Drive"), QStringLiteral("Aria Vale")));
    EXPECT_EQ(share->files.size(), 1) << "the picture was offered first";
    EXPECT_TRUE(outcome.imagePath.isEmpty());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(share->texts, QStringList{ShareService::holographicShareText(QStringLiteral("Night Drive"),
                                                                           QStringLiteral("Aria Vale"))});
}
