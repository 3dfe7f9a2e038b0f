// SPDX-License-Identifier: GPL-3.0-or-later
// The podcasts tab in the running app against a loopback directory and show host: search, open a
// show, play an episode, pause and play again in place; a show without episodes; screenshots.
#include "audio/audio_engine.h"
#include "platform/app_settings.h"
#include "screens/podcast_episodes_page_state.h"
#include "screens/podcasts_screen_state.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/podcast_directory_server.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "widgets/snack_bar_service.h"

#include <QFont>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {
/// The app on a loopback podcast directory whose episodes all play one generated tone.
class PodcastsApp {
public:
    // The audio and the directory address are set before RunningApp is made, since the app may ask
    // for its first list while it starts. The search test counts on this: the first target the
    // server records must be the app's opening search.
    PodcastsApp() {
        server.setAudio(test_util::readFile(test_audio::tone(60000, QStringLiteral("mp3"))));
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), server.baseUrl());
        app = std::make_unique<RunningApp>();
    }
    // The override lives in a process-wide singleton, so this server's address is taken out before
    // the server goes away. A destructor's body runs before the members are destroyed, so the app
    // still exists at this moment.
    ~PodcastsApp() { AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), QString()); }
    // False when the main window or the tab does not come up, or when the first list does not
    // finish in time. podcasts() is tested before settled(), which dereferences it without a
    // check.
    bool openTab() {
        if (!app->waitForMain() || !app->openTab(QStringLiteral("podcasts")))
            return false;
        return spinUntil([&] { return podcasts() && settled(); });
    }
    // Needs the podcasts screen to exist. Both parts must hold, because a cleared loading flag
    // alone does not show that no search is still running.
    bool settled() const { return !podcasts()->loading() && podcasts()->searchesRunning() == 0; }
    PodcastsScreenState* podcasts() const {
        return app->state<PodcastsScreenState>(QStringLiteral("podcastsScreen"), "podcastsState");
    }
    // Null stands for no open episodes page: the tests wait for null after going back, and expect
    // it when a show had nothing to play.
    PodcastEpisodesPageState* page() const {
        return app->state<PodcastEpisodesPageState>(QStringLiteral("podcastEpisodesScreen"), "pageState");
    }
    // The index in the state's list is also the number in the row's object name, so a title at
    // index 3 belongs to showRow_3. The first of two equal titles wins; an absent title or an
    // empty list gives -1.
    int rowOf(const QString& title) const {
        const QList<PodcastShow> shows = podcasts()->shows();
        for (int i = 0; i < shows.size(); ++i)
            if (shows[i].title == title)
                return i;
        return -1;
    }
    /// Opens the show titled @p title from the list and waits for its episodes page.
    bool openShow(const QString& title) {
        const int row = rowOf(title);
        // A title that is not in the list ends here, before a click on a row named showRow_-1.
        if (row < 0 || !app->click(QStringLiteral("showRow_%1").arg(row)))
            return false;
        // The page slides in; clicks need it in place.
        return spinUntil(
            [&] { return page() && app->shows(QStringLiteral("episodeRow_0")) && app->routesSettled(); });
    }
    // Lets app->click() reach the RunningApp while app.openShow() reaches this fixture, so dot and
    // arrow in the tests name different objects.
    RunningApp* operator->() const { return app.get(); }

    // Members are destroyed in reverse order of declaration: the app goes first, and the server
    // outlives any request the app makes while it shuts down.
    PodcastDirectoryServer server;
    std::unique_ptr<RunningApp> app;
};

} // namespace

TEST(PodcastsUi, searchOpenAShowPlayAnEpisodePauseAndPlayAgainInPlace) {
    PodcastsApp app;
    ASSERT_TRUE(app.openTab());
    EXPECT_EQ(app.server.targets().first(),
              QStringLiteral("/search?term=music+podcasts&media=podcast&entity=podcast&limit=25"));

    // Type a search and submit it with Enter.
    app->item(QStringLiteral("podcastSearchField"))->forceActiveFocus(Qt::TabFocusReason);
    for (char c : std::string("vinyl"))
        QTest::keyClick(app->window, c);
    app->press(Qt::Key_Return);
    // Settled alone would already hold before the search starts, and the hit alone before its
    // answer has arrived, so the wait needs both. The & after the term keeps a longer term that
    // begins with vinyl from being counted.
    ASSERT_TRUE(spinUntil(
        [&] { return app.server.hits(QStringLiteral("/search?term=vinyl&")) == 1 && app.settled(); }));
    EXPECT_EQ(app.podcasts()->shows().size(), 10);
    EXPECT_TRUE(app->shows(QStringLiteral("showRow_0")));

    // Without pictures the artwork shows its placeholder icon.
    for (const char* picture : {"cover-3000.jpg", "cover-1400.jpg", "ep210-summer.jpg"})
        app.server.answer(QStringLiteral("/img/vinyl-after-dark/") + QLatin1String(picture), "gone", 404,
                          "text/plain");
    ASSERT_TRUE(app.openShow(QStringLiteral("Vinyl After Dark")));
    EXPECT_EQ(app->text(QStringLiteral("podcastEpisodesTitle")), QStringLiteral("Vinyl After Dark"));
    EXPECT_FALSE(app->shows(QStringLiteral("podcastOpeningDialog"))) << "the progress dialog closed";
    QQuickItem* row = app->shown(QStringLiteral("episodeRow_0"));
    // The text is hours, minutes and seconds: 1:02:03 is 3600 + 120 + 3 = 3723 seconds.
    EXPECT_EQ(test_util::findItem(row, QStringLiteral("episodeDuration"))->property("text").toString(),
              QStringLiteral("1:02:03"));

    // The third episode: the whole show is the queue, starting there.
    ASSERT_TRUE(app->click(QStringLiteral("episodeRow_2")));
    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    AudioEngine& engine = handler->player();
    // The text after << is built only when the wait fails. The tap count then tells a click that
    // never reached the page from playback that did not start.
    ASSERT_TRUE(spinUntil(
        [&] { return engine.playing() && engine.processingState() == ProcessingState::ready; }, 30s))
        << "taps " << app.page()->playCounter() << ", error "
        << PlayerService::instance().playbackError().toStdString();
    // Row 2 was clicked, yet the queue holds 20 entries, not just those from that row on. The
    // current song is compared by id with index 2 of the page's own list.
    EXPECT_EQ(handler->songQueue().size(), 20);
    EXPECT_EQ(handler->currentSongOrNull()->id, app.page()->episodes()[2].id);
    EXPECT_EQ(app->text(QStringLiteral("miniPlayerTitle")),
              QStringLiteral("Ep. 210 – Seven Inches of Summer"));
    // Playing past two seconds first gives the pause below a position clearly away from the start.
    ASSERT_TRUE(spinUntil([&] { return engine.position() > 2s; }, 30s));

    // The page's mini player: an episode's icon is the player screen's microphone; with nothing behind
    // it to blur, the card is opaque, so the rows beneath do not show through its title.
    QQuickItem* icon = nullptr;
    // The assignment inside the condition is intended: the pointer found ends the wait as soon as
    // it is not null, and icon keeps it for the check that follows.
    ASSERT_TRUE(spinUntil([&] { return (icon = app->shown(QStringLiteral("miniPlayerPlaceholderIcon"))); }));
    EXPECT_EQ(icon->property("iconName").toString(), QStringLiteral("podcasts"));
    QQuickItem* panel = app->shown(QStringLiteral("miniPlayerPanel"));
    ASSERT_NE(panel, nullptr);
    // With a blur source the card may be translucent, so the tint is checked only without one; an
    // alpha of exactly 1.0 is fully opaque.
    if (!panel->property("blurSource").value<QQuickItem*>()) {
        EXPECT_EQ(panel->property("tint").value<QColor>().alphaF(), 1.0);
    }
    // A message on this page stands above the mini player.
    SnackBarService::instance().setDurationMs(60000);
    SnackBarService::instance().show(QStringLiteral("Could not play"), SnackBarService::Error);
    const QRectF mini = RunningApp::sceneRect(app->shown(QStringLiteral("scaffoldMiniPlayer")));
    // Scene y grows downwards, so a bottom edge at or above the mini player's top means no
    // overlap: a bar ending at 600 passes over a player starting at 612. The popup must also have
    // opened, so a bar still on its way in is not measured.
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* bar = app->shown(QStringLiteral("snackBar"));
        return bar && app->popupOpened(QStringLiteral("snackBarPopup")) &&
               RunningApp::sceneRect(bar).bottom() <= mini.top();
    })) << "the snack bar covers the mini player";
    SnackBarService::instance().clear();
    SnackBarService::instance().setDurationMs(SnackBarService::kDefaultDurationMs);

    // Pause in the mini player, then play again: it goes on from where it was.
    ASSERT_TRUE(app->click(QStringLiteral("miniPlayPause")));
    ASSERT_TRUE(spinUntil([&] { return !engine.playing(); }));
    const auto pausedAt = engine.position();
    EXPECT_GE(pausedAt, 2s);
    ASSERT_TRUE(app->click(QStringLiteral("miniPlayPause")));
    // Playing again is not enough, the position has to move as well: paused at 2.1 s, it must pass
    // 2.6 s.
    ASSERT_TRUE(spinUntil([&] { return engine.playing() && engine.position() > pausedAt + 500ms; }, 30s));
    EXPECT_EQ(app.server.hits(QStringLiteral("/media/")), 1) << "the paused download went on, not anew";
}

TEST(PodcastsUi, aShowWithoutPlayableEpisodesSaysSoAndOpensNoPage) {
    PodcastsApp app;
    ASSERT_TRUE(app.openTab());
    // Replaced after the tab has loaded and before the click that fetches the feed. The answer is
    // a well-formed feed with status 200, but its one item has no enclosure, so nothing in it can
    // be played.
    app.server.answer(QStringLiteral("/feeds/vinyl-after-dark/rss"),
                      "<rss><channel><item><title>x</title></item></channel></rss>", 200,
                      "application/rss+xml");
    // Clicks the row directly, since openShow() waits for a first episode row, which does not come
    // here.
    ASSERT_TRUE(app->click(QStringLiteral("showRow_%1").arg(app.rowOf(QStringLiteral("Vinyl After Dark")))));
    ASSERT_TRUE(spinUntil([&] {
        return app->text(QStringLiteral("snackBarText")) ==
               Localization::instance().tr(QStringLiteral("error_no_playable_episodes"));
    }));
    EXPECT_FALSE(app->shows(QStringLiteral("podcastOpeningDialog")));
    EXPECT_EQ(app.page(), nullptr);
}

TEST(PodcastsScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    // These names must match what captureAll() builds in the child: three views for each of its
    // three suffixes.
    screenshots::captureInChild(QStringLiteral("PodcastsScreenshotChild.*"),
                                {"podcasts_tab_sakura.png", "podcasts_episodes_sakura.png",
                                 "podcasts_error_sakura.png", "podcasts_tab_midnightNeon.png",
                                 "podcasts_episodes_midnightNeon.png", "podcasts_error_midnightNeon.png",
                                 "podcasts_tab_urdu.png", "podcasts_episodes_urdu.png",
                                 "podcasts_error_urdu.png"},
                                180000);
}

TEST(PodcastsScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by PodcastsScreenshots.underX11";
    PodcastsApp app;
    ASSERT_TRUE(app.openTab());
    PodcastsScreenState* podcasts = app.podcasts();
    const QString good = app.server.baseUrl();
    // Covers come from the loopback server and are cached; give them a moment to show.
    auto pictures = [&](const char* name) {
        spinUntil(
            [&] {
                QQuickItem* first = app->shown(QString::fromLatin1(name));
                return first && first->property("showingPicture").toBool();
            },
            5s);
    };

    // ASSERT macros return from the function they stand in, so this lambda has to return void.
    // Each round starts with a fresh search because the round before it ended on the error view.
    auto captureAll = [&](const QString& suffix) {
        podcasts->search(QStringLiteral("music podcasts"));
        ASSERT_TRUE(spinUntil([&] { return app.settled(); }));
        pictures("showArtwork");
        screenshots::saveSettled(app->window, ("podcasts_tab_" + suffix + ".png").toUtf8().constData());

        ASSERT_TRUE(app.openShow(QStringLiteral("Vinyl After Dark")));
        pictures("episodeArtwork");
        screenshots::saveSettled(app->window, ("podcasts_episodes_" + suffix + ".png").toUtf8().constData());
        ASSERT_TRUE(app->click(QStringLiteral("podcastEpisodesBack")));
        ASSERT_TRUE(spinUntil([&] { return app.page() == nullptr && app->routesSettled(); }));

        // Nothing of this test listens at that address, so the next search fails and brings up the
        // retry button. The working address is restored at the end, as the next round starts with
        // a search that must succeed.
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"),
                                            QStringLiteral("http://127.0.0.1:9"));
        podcasts->search(QStringLiteral("jazz"));
        ASSERT_TRUE(spinUntil([&] { return app.settled(); }));
        ASSERT_TRUE(app->shows(QStringLiteral("podcastRetry")));
        screenshots::saveSettled(app->window, ("podcasts_error_" + suffix + ".png").toUtf8().constData());
        AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), good);
    };

    captureAll(QStringLiteral("sakura"));
    AppThemeManager::instance().changeThemeByName(QStringLiteral("midnightNeon"));
    // The window's own colour shows that the theme has reached the interface; a screenshot taken
    // before that could still have the old one.
    ASSERT_TRUE(spinUntil([&] {
        return app->window->color().rgba() == AppThemeManager::instance().current()->backgroundColor().rgba();
    }));
    captureAll(QStringLiteral("midnightNeon"));
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    ASSERT_TRUE(spinUntil([&] {
        return app->window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    // The theme is not changed back, so the Urdu pictures are taken in midnightNeon.
    captureAll(QStringLiteral("urdu"));
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}
