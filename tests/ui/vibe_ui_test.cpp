// SPDX-License-Identifier: GPL-3.0-or-later
// The Vibe DNA card, its share card and the holographic card of the player screen in the running app:
// what they show, the pictures they share and the cast button's answer.
#include "platform/desktop_share_folder.h"
#include "services/cast_service.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/share_service.h"
#include "services/vibe_dna_service.h"
#include "support/audio_files.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "widgets/snack_bar_service.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;
using test_util::run;

namespace {
// Expected texts come from the same translations as the app's, so the checks follow the language
// in use instead of fixed English.
QString tr(const char* key, const QVariantMap& args = {}) {
    return Localization::instance().tr(QString::fromLatin1(key), args);
}

/// Whether @p item is on screen at its full size and strength: a dialog that is still easing in is not.
bool settled(QQuickItem* item) {
    // An item's own opacity and scale do not tell what its parents do to it: a button keeps scale
    // 1.0 inside a dialog drawn at 0.95. So the walk goes up to the root, and here the dialog's
    // difference of 0.05 exceeds 0.001 and gives false.
    for (QQuickItem* it = item; it; it = it->parentItem())
        if (!it->isVisible() || it->opacity() < 0.999 || std::abs(it->scale() - 1.0) > 0.001)
            return false;
    // A null item skips the loop and answers false, so the result of shown() can be passed in
    // before the dialog exists.
    return item != nullptr;
}

/// The running app with share pictures in a private folder and a desktop share facility whose
/// folder fallback opens nothing on this machine.
class VibeApp : public RunningApp {
public:
    // The RunningApp base is constructed before this body, so the private folder and the share
    // facility are put into an app that is already up.
    VibeApp() {
        // The saved pointer starts out empty: the swap moves the installed provider into it and
        // leaves the platform without one until the next statement.
        std::swap(Platform::instance().pathsImpl, _savedPaths);
        Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(_dir.path());
        // Stands in for opening a folder: it notes the address and reports success. It captures
        // this object, so the destructor has to take it out again.
        desktop_share::openFolder() = [this](const QUrl& folder) {
            openedFolders.append(folder);
            return true;
        };
        std::swap(Platform::instance().shareImpl, _savedShare);
        Platform::instance().shareImpl = std::make_unique<DesktopShareFacility>();
        // The snack bar service is shared by the whole program. A message left by an earlier test
        // would end the waits for active() at once.
        SnackBarService::instance().clear();
    }
    // Runs before the members and the RunningApp base are destroyed, so the app shuts down with
    // the original facilities back in place. After the swaps the saved pointers own the test's
    // facilities and delete them.
    ~VibeApp() {
        std::swap(Platform::instance().pathsImpl, _savedPaths);
        std::swap(Platform::instance().shareImpl, _savedShare);
        desktop_share::openFolder() = nullptr;
        SnackBarService::instance().clear();
    }
    // Builds the path where a shared picture is expected, in the tmp folder below the private
    // directory. It does not look whether the file is there.
    QString picture(const QString& name) const { return _dir.path() + QStringLiteral("/tmp/") + name; }

    /// Plays @p song and opens the player screen from the mini player.
    bool openPlayerWith(const Song& song) {
        // False means that the mini player could not be clicked or the player did not come up in
        // time.
        run(PlayerService::instance().playSong(song));
        if (!click(QStringLiteral("miniPlayerTitle")))
            return false;
        // Depth 2 is the player on top of the main screen. Waiting for the routes to settle as
        // well keeps later clicks from aiming at buttons that are still moving.
        return waitFor(
            [&] { return item(QStringLiteral("playerScreen")) && routeDepth() == 2 && routesSettled(); });
    }

    /// A VibeDnaCard on its own, over the window, as the settings page will place it.
    QQuickItem* placeVibeCard() {
        // The app's own engine is used, so the card binds to the same themes and services as the
        // rest of the window.
        QQmlComponent component(startup->engine());
        // The z of 50 and the filled rectangle hide the page below. With x at 20 and 40 taken off
        // the width, the margins are equal: in a window 400 wide the card takes 360.
        component.setData("import QtQuick\nimport Tembro\nItem { anchors.fill: parent; z: 50\n"
                          "  Rectangle { anchors.fill: parent; color: UiTheme.background }\n"
                          "  VibeDnaCard { x: 20; y: 40; width: parent.width - 40 } }",
                          QUrl(QStringLiteral("qrc:/test/VibeCardHost.qml")));
        // Source that fails to compile gives null here, and the component's own error text goes
        // into the test report.
        auto* host = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(host, nullptr) << component.errorString().toStdString();
        // The fill anchors take hold once there is a parent. This sets the visual parent, not an
        // owner, so a caller that wants the card gone deletes the returned host.
        if (host)
            host->setParentItem(window->contentItem());
        return host;
    }

    // Filled by the hook in the order of the calls, so comparing the whole list also catches a
    // folder opened twice.
    QList<QUrl> openedFolders;

private:
    // Declared before the saved pointers and so destroyed after them: the directory and its
    // pictures outlast the provider that points to it.
    QTemporaryDir _dir;
    std::unique_ptr<PathProvider> _savedPaths;
    std::unique_ptr<ShareFacility> _savedShare;
};

} // namespace

TEST(VibeUi, theHolographicCardIsSharedAsAPictureAndCastAnswersInASnackBar) {
    VibeApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openPlayerWith(
        test_audio::localSong(31, QStringLiteral("Night Drive"), test_audio::tone(20000))));
    // One play through the whole app: the engine's first index does not count it twice.
    ASSERT_TRUE(app.waitFor([] { return !VibeDnaService::instance().playCounts().isEmpty(); }));
    EXPECT_EQ(VibeDnaService::instance().playCounts(),
              (QList<QPair<QString, int64_t>>{{QStringLiteral("Night Drive"), 1}}));

    ASSERT_TRUE(app.click(QStringLiteral("holographicCardButton")));
    // The button is clicked and the card measured next, so the dialog must have finished easing
    // in.
    ASSERT_TRUE(app.waitFor([&] { return settled(app.shown(QStringLiteral("shareCardShareButton"))); }));
    EXPECT_EQ(app.text(QStringLiteral("holographicTitle")), QStringLiteral("Night Drive"));
    EXPECT_EQ(app.text(QStringLiteral("holographicArtist")), QStringLiteral("Aria Vale"));
    EXPECT_EQ(app.item(QStringLiteral("holographicPlaceholderIcon"))->property("iconName"),
              QStringLiteral("music_note"));
    QQuickItem* capture = app.item(QStringLiteral("holographicCapture"));
    // The picture is expected at three times the card's size on screen: a card of 300 by 420 gives
    // 900 by 1260. The size is taken now because sharing closes the dialog.
    const QSize expected(qRound(capture->width() * 3), qRound(capture->height() * 3));

    ASSERT_TRUE(app.click(QStringLiteral("shareCardShareButton")));
    const QString png = app.picture(ShareService::kHolographicImageName);
    // The message marks the end of the sharing, so the picture, the clipboard and the opened
    // folder are checked after it.
    ASSERT_TRUE(app.waitFor([&] { return SnackBarService::instance().active(); }));
    EXPECT_EQ(SnackBarService::instance().text(),
              tr("share_copied_picture_saved", {{QStringLiteral("path"), png}}));
    // A missing or unreadable file loads as an empty image, so this check also covers that the
    // picture was written.
    EXPECT_EQ(QImage(png).size(), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              ShareService::holographicShareText(QStringLiteral("Night Drive"), QStringLiteral("Aria Vale")));
    EXPECT_EQ(app.openedFolders, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(png).path())});
    // Captured first, then closed.
    EXPECT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("holographicCapture")) == nullptr; }));

    // Without this the share message would still be active and the wait after the cast button
    // would end on it.
    SnackBarService::instance().clear();
    ASSERT_TRUE(app.click(QStringLiteral("castButton")));
    ASSERT_TRUE(app.waitFor([&] { return SnackBarService::instance().active(); }));
    EXPECT_EQ(SnackBarService::instance().text(), CastService::kLocalSongMessage);
}

TEST(VibeUi, theVibeDnaCardFollowsTheStatisticsAndSharesItsCard) {
    VibeApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    VibeDnaService& dna = VibeDnaService::instance();
    dna.isPlaying = [] { return false; }; // the clock must not move the figures checked here
    ASSERT_NE(app.placeVibeCard(), nullptr);
    ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("vibeDnaEmpty")); }));
    EXPECT_EQ(app.text(QStringLiteral("vibeDnaProgressText")),
              tr("percent_to_level", {{QStringLiteral("percent"), 0}, {QStringLiteral("level"), 2}}));

    PreferencesStore& prefs = Platform::instance().preferences();
    // This is 11999 seconds, one second short of 200 minutes. The card must still say 199 minutes,
    // 99 percent and level 1, so neither figure may be rounded up.
    EXPECT_TRUE(prefs.setInt(QStringLiteral("vibe_total_seconds"), 199 * 60 + 59));
    EXPECT_TRUE(
        prefs.setString(QStringLiteral("vibe_play_counts"), QStringLiteral(R"({"A":5,"B":9,"C":1,"D":7})")));
    // The stored values are changed behind the service's back, so it has to read them again before
    // the card can follow.
    run(dna.reloadFromPrefs());
    ASSERT_TRUE(app.waitFor([&] { return !app.shows(QStringLiteral("vibeDnaEmpty")); }));
    EXPECT_EQ(app.text(QStringLiteral("vibeDnaProgressText")),
              tr("percent_to_level", {{QStringLiteral("percent"), 99}, {QStringLiteral("level"), 2}}));
    EXPECT_EQ(app.text(QStringLiteral("vibeDnaMinutes")),
              tr("total_listening_mins", {{QStringLiteral("mins"), 199}}));
    EXPECT_EQ(app.text(QStringLiteral("vibeDnaLevel")),
              tr("vibe_level", {{QStringLiteral("level"), 1}, {QStringLiteral("title"), tr("vibe_tier_1")}}));

    EXPECT_TRUE(prefs.setInt(QStringLiteral("vibe_total_seconds"), 1000 * 60));
    run(dna.reloadFromPrefs());
    // At 1000 minutes there is no next level to count towards, so the text changes from a
    // percentage to the top level's wording and the bar is filled to its whole width.
    ASSERT_TRUE(
        app.waitFor([&] { return app.text(QStringLiteral("vibeDnaProgressText")) == tr("max_level"); }));
    QQuickItem* fill = app.item(QStringLiteral("vibeDnaProgressFill"));
    EXPECT_EQ(fill->width(), app.item(QStringLiteral("vibeDnaProgressBar"))->width());

    // Level 3 and 512 minutes, shared from the card.
    EXPECT_TRUE(prefs.setInt(QStringLiteral("vibe_total_seconds"), 512 * 60));
    // The play counts stored earlier are still there, which is why the share card must not show
    // its empty state below.
    run(dna.reloadFromPrefs());
    ASSERT_TRUE(app.click(QStringLiteral("vibeDnaShareButton")));
    ASSERT_TRUE(app.waitFor([&] { return settled(app.shown(QStringLiteral("shareCardShareButton"))); }));
    EXPECT_EQ(app.text(QStringLiteral("vibeShareHeader")), QStringLiteral("TEMBRO VIBE DNA"));
    EXPECT_FALSE(app.shows(QStringLiteral("vibeShareEmpty")));
    ASSERT_TRUE(app.click(QStringLiteral("shareCardShareButton")));
    // Nothing in this test has raised a message before, so an active snack bar means that this
    // sharing is done.
    ASSERT_TRUE(app.waitFor([&] { return SnackBarService::instance().active(); }));
    EXPECT_TRUE(QFile::exists(app.picture(ShareService::kVibeDnaImageName)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              ShareService::vibeDnaShareText(3, tr("vibe_tier_3"), 512));
}

TEST(VibeUi, theHolographicCardShowsTheIconOfTheSongsKindWithoutArtwork) {
    VibeApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    // The kind of the song and the icon expected for it; the names differ for "podcast" and
    // "local".
    const std::pair<const char*, const char*> cases[] = {
        {"radio", "radio"}, {"podcast", "podcasts"}, {"local", "music_note"}};
    for (const auto& [kind, icon] : cases) {
        // Adds the kind to a failure's report, which would otherwise point at the same line for
        // all three.
        SCOPED_TRACE(kind);
        QQmlComponent component(app.startup->engine());
        component.setData("import QtQuick\nimport Tembro\nHolographicCardDialog {}", QUrl());
        // Song and parent are set while the dialog is being created, so its bindings never run
        // without them. The map holds no artwork, which brings up the placeholder icon.
        QObject* dialog = component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue(app.window->contentItem())},
             {QStringLiteral("song"),
              QVariantMap{{QStringLiteral("id"), -5},
                          {QStringLiteral("title"), QStringLiteral("Jazz FM")},
                          {QStringLiteral("displayArtist"), QStringLiteral("Radio")},
                          {QStringLiteral("sourceKind"), QString::fromLatin1(kind)}}}});
        ASSERT_NE(dialog, nullptr) << component.errorString().toStdString();
        // Called by name because the dialog's type comes from QML and C++ has no more than a
        // QObject here.
        QMetaObject::invokeMethod(dialog, "open");
        ASSERT_TRUE(
            app.waitFor([&] { return app.shown(QStringLiteral("holographicPlaceholderIcon")) != nullptr; }));
        EXPECT_EQ(app.shown(QStringLiteral("holographicPlaceholderIcon"))->property("iconName").toString(),
                  QString::fromLatin1(icon));
        // The next round looks for the same object name, so this dialog has to go first or its
        // icon could be found again.
        delete dialog;
    }
}

// Pictures need real OpenGL, so a child run of this program takes them on the X server.
TEST(VibeScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    // Five pictures for each of three suffixes. The names must match those captureAll puts
    // together, such as "vibe_card_" + "urdu" + ".png".
    std::initializer_list<const char*> files = {"vibe_card_sakura.png",
                                                "vibe_share_card_sakura.png",
                                                "vibe_share_png_sakura.png",
                                                "holographic_card_sakura.png",
                                                "holographic_png_sakura.png",
                                                "vibe_card_midnightNeon.png",
                                                "vibe_share_card_midnightNeon.png",
                                                "vibe_share_png_midnightNeon.png",
                                                "holographic_card_midnightNeon.png",
                                                "holographic_png_midnightNeon.png",
                                                "vibe_card_urdu.png",
                                                "vibe_share_card_urdu.png",
                                                "vibe_share_png_urdu.png",
                                                "holographic_card_urdu.png",
                                                "holographic_png_urdu.png"};
    // The pattern selects the test suite below by name, so the two have to be renamed together.
    screenshots::captureInChild(QStringLiteral("VibeScreenshotChild.*"), files, 240000);
}

TEST(VibeScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by VibeScreenshots.underX11";
    VibeApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    VibeDnaService& dna = VibeDnaService::instance();
    // A song plays while the pictures are taken. Its listening time must not change the figures
    // from one picture to the next.
    dna.isPlaying = [] { return false; };
    PreferencesStore& prefs = Platform::instance().preferences();
    EXPECT_TRUE(prefs.setInt(QStringLiteral("vibe_total_seconds"), 512 * 60 + 20));
    EXPECT_TRUE(prefs.setString(
        QStringLiteral("vibe_play_counts"),
        QStringLiteral(R"({"Midnight Boulevard":12,"Radio · Jazz FM":9,"Podcast · Night Talks":4})")));
    run(dna.reloadFromPrefs());
    const QString artifacts = QStringLiteral(TEMBRO_TEST_ARTIFACTS);
    // Moves a shared picture out of the private folder under a name of its own, since sharing
    // writes to the same file name in each round.
    auto keepPicture = [&](const QString& name, const QString& as) {
        ASSERT_TRUE(app.waitFor([&] { return QFile::exists(app.picture(name)); }));
        // QFile::copy does not overwrite, so a picture from an earlier run is removed first.
        QFile::remove(artifacts + QLatin1Char('/') + as);
        ASSERT_TRUE(QFile::copy(app.picture(name), artifacts + QLatin1Char('/') + as));
        // With the source gone, the wait for the file in the next round cannot end on the old
        // picture.
        QFile::remove(app.picture(name));
    };
    ASSERT_TRUE(app.openPlayerWith(
        test_audio::localSong(41, QStringLiteral("Midnight Boulevard"), test_audio::tone(60000))));

    // Takes the five pictures of one look and leaves the player as it found it, with dialogs
    // closed, messages cleared and the card deleted, so it can run again. A failed ASSERT leaves
    // the lambda, not the test.
    auto captureAll = [&](const QString& suffix) {
        // The holographic card over the player.
        ASSERT_TRUE(app.click(QStringLiteral("holographicCardButton")));
        ASSERT_TRUE(app.waitFor([&] { return settled(app.shown(QStringLiteral("shareCardShareButton"))); }));
        app.screenshot(("holographic_card_" + suffix + ".png").toUtf8().constData());
        ASSERT_TRUE(app.click(QStringLiteral("shareCardShareButton")));
        keepPicture(ShareService::kHolographicImageName,
                    QStringLiteral("holographic_png_%1.png").arg(suffix));
        // Both share dialogs name their button "shareCardShareButton", so the first must be gone
        // before the second is opened.
        ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("holographicCapture")) == nullptr; }));
        SnackBarService::instance().clear();

        // The statistics card, then its share card.
        QQuickItem* host = app.placeVibeCard();
        ASSERT_NE(host, nullptr);
        app.screenshot(("vibe_card_" + suffix + ".png").toUtf8().constData());
        ASSERT_TRUE(app.click(QStringLiteral("vibeDnaShareButton")));
        ASSERT_TRUE(app.waitFor([&] { return settled(app.shown(QStringLiteral("shareCardShareButton"))); }));
        app.screenshot(("vibe_share_card_" + suffix + ".png").toUtf8().constData());
        ASSERT_TRUE(app.click(QStringLiteral("shareCardShareButton")));
        keepPicture(ShareService::kVibeDnaImageName, QStringLiteral("vibe_share_png_%1.png").arg(suffix));
        ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("vibeDnaShareCapture")) == nullptr; }));
        SnackBarService::instance().clear();
        // The card covers the player, so it would hide the holographic card button that the next
        // round begins with.
        delete host;
    };

    // The first round uses the theme and language that the app started with.
    captureAll(QStringLiteral("sakura"));
    AppThemeManager::instance().changeThemeByName(QStringLiteral("midnightNeon"));
    // The window takes on the new background after the theme change, so the pictures wait until
    // the two colours agree.
    ASSERT_TRUE(app.waitFor([&] {
        return app.window->color().rgba() == AppThemeManager::instance().current()->backgroundColor().rgba();
    }));
    captureAll(QStringLiteral("midnightNeon"));
    // The theme stays as set above, so the Urdu pictures show midnightNeon too.
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    // The window's font family is the sign that the change of language has reached the views.
    ASSERT_TRUE(app.waitFor([&] {
        return app.window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    captureAll(QStringLiteral("urdu"));
}
