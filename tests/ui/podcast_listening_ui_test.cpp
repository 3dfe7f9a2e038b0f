// SPDX-License-Identifier: GPL-3.0-or-later
// A listener's round in the running app, in Urdu: subscribe to a show from its page, find it in
// "My shows", see the new episode a refresh brings, play, skip, pick a speed and set a sleep timer,
// by mouse and by keyboard.
#include "audio/audio_engine.h"
#include "platform/app_settings.h"
#include "screens/podcast_episodes_page_state.h"
#include "screens/podcasts_screen_state.h"
#include "services/listening_controls.h"
#include "services/localization.h"
#include "services/opml.h"
#include "services/player_service.h"
#include "services/podcast_subscriptions.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/fake_file_picker.h"
#include "support/podcast_directory_server.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/test_util.h"
#include "widgets/snack_bar_service.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::run;

namespace {

// Both podcast tests append this to the server's base URL to form the subscription's address, and
// the first one also uses it to swap the server's answer. The swap only reaches the subscribed
// show because both sides use the same path.
const QString kFeedPath = QStringLiteral("/feeds/vinyl-after-dark/rss");

/// The recorded feed with one more item on top, its addresses pointing at @p base.
QByteArray feedWithNewItem(const QString& base) {
    // The fixture is read anew on each call, so the edits below touch only this copy.
    QByteArray body = test_util::readFile(test_util::fixture(QStringLiteral("rss/feed_basic.xml")));
    const QByteArray local = base.toUtf8();
    body.replace("https://media.example.org/", local + "/media/");
    body.replace("https://img.example.org/", local + "/img/");
    body.replace("https://img.example.com/", local + "/img/");
    body.replace("https://feeds.example.org/", local + "/feeds/");
    body.replace("https://cdn.example.net/", local + "/media/");
    // The fixture must hold a bare "<item>" tag. Inserting before the first one puts the new
    // episode at the top of the feed, where the test later looks for it as row 0.
    const qsizetype first = body.indexOf("<item>");
    // The description is compared word for word once the show is opened again, so change both
    // together.
    body.insert(first, "<item><title>Ep. 213 – Fresh Off the Press</title>"
                       "<pubDate>Sat, 02 Jan 2027 06:00:00 +0000</pubDate>"
                       "<description>A brand new episode.</description><enclosure url=\"" +
                           local +
                           "/media/vinyl-after-dark/vad-213.mp3\" type=\"audio/mpeg\"/>"
                           "<itunes:duration>40:00</itunes:duration></item>");
    return body;
}

// True only when the whole item lies within the window, so one that is partly scrolled or still
// sliding in fails. In a window 360 wide, an item at x 340 with width 40 ends at 380 and is
// refused. An item without width is refused too.
bool insideWindow(QQuickWindow* window, QQuickItem* item) {
    const QRectF r = RunningApp::sceneRect(item);
    return item && r.width() > 0 && QRectF(0, 0, window->width(), window->height()).contains(r);
}

} // namespace

// One long chain in a single app run: the subscription made first is what the refresh updates, the
// opened show supplies the episode that plays, and that episode supplies the player controls.
// Steps can't be reordered or dropped without checking what later ones rely on.
TEST(PodcastListeningUi, inUrduSubscribeSeeANewEpisodeThenSkipPickASpeedAndSetASleepTimer) {
    // Declared before the app, so it is destroyed after it and can answer requests for the app's
    // whole life. The address override is likewise set before the app starts.
    PodcastDirectoryServer server;
    // The audio has to outlast the 30-second forward skip made further down.
    server.setAudio(test_util::readFile(test_audio::tone(60000, QStringLiteral("mp3"))));
    AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), server.baseUrl());
    RunningApp app({.language = QStringLiteral("ur")});
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openTab(QStringLiteral("podcasts")));
    auto* podcasts = app.state<PodcastsScreenState>(QStringLiteral("podcastsScreen"), "podcastsState");
    // The row number is taken from the list once, just below, so loading and searches must both
    // have ended, or the list could still change between the lookup and the click.
    ASSERT_TRUE(
        app.waitFor([&] { return podcasts && !podcasts->loading() && podcasts->searchesRunning() == 0; }));
    EXPECT_FALSE(app.shows(QStringLiteral("podcastMyShowList"))) << "no subscriptions, no section";
    // Looks the state up again on every call. The page is opened twice with a return to the tab in
    // between, so a pointer kept from the first visit must not be used for the second.
    auto page = [&] {
        return app.state<PodcastEpisodesPageState>(QStringLiteral("podcastEpisodesScreen"), "pageState");
    };
    // Without a match the row stays -1 and the click asks for "showRow_-1". With several matches
    // the last one wins, as the loop doesn't stop early.
    int row = -1;
    for (int i = 0; i < podcasts->shows().size(); ++i)
        if (podcasts->shows()[i].title == QStringLiteral("Vinyl After Dark"))
            row = i;
    ASSERT_TRUE(app.click(QStringLiteral("showRow_%1").arg(row)));
    // The null check on the page comes first, so the wait can begin before the page exists.
    // Settled routes matter because positions are measured next.
    ASSERT_TRUE(app.waitFor(
        [&] { return page() && app.shows(QStringLiteral("episodeRow_0")) && app.routesSettled(); }));

    // Subscribe from the keyboard: the button sits at the start of the bar's reading direction's end
    // (the left in Urdu), inside the window.
    QQuickItem* subscribe = app.shown(QStringLiteral("podcastSubscribe"));
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, subscribe); }));
    EXPECT_LT(RunningApp::centre(subscribe).x(), app.window->width() / 2.0);
    EXPECT_EQ(subscribe->property("label").toString(),
              Localization::instance().tr(QStringLiteral("podcast_subscribe")));
    // The Tab reason is the one Qt gives for keyboard traversal, so the button receives focus as
    // it would from a user pressing Tab.
    subscribe->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Space);
    PodcastSubscriptions& subs = PodcastSubscriptions::instance();
    const QString feed = server.baseUrl() + kFeedPath;
    // Subscribing only starts the work; the episode count checked below holds once the feed's
    // episodes have arrived.
    ASSERT_TRUE(app.waitFor([&] { return subs.hasEpisodes(feed); }));
    EXPECT_TRUE(page()->subscribed());
    EXPECT_EQ(subscribe->property("label").toString(),
              Localization::instance().tr(QStringLiteral("podcast_unsubscribe")));
    // This is the baseline for the refresh: 20 episodes now, 21 after one item is added.
    EXPECT_EQ(page()->model()->count(), 20) << "a subscribed show lists its whole feed";
    EXPECT_EQ(app.text(QStringLiteral("snackBarText")),
              Localization::instance().tr(QStringLiteral("podcast_subscribed"),
                                          {{QStringLiteral("title"), QStringLiteral("Vinyl After Dark")}}));
    // Takes the subscription message off the screen before the next clicks.
    SnackBarService::instance().clear();

    // Back on the tab, "My shows" holds it.
    ASSERT_TRUE(app.click(QStringLiteral("podcastEpisodesBack")));
    ASSERT_TRUE(app.routesIdle());
    QQuickItem* tile = app.waitShown(QStringLiteral("myShow_0"));
    // An item can be shown while still outside the window, so its place is waited for separately.
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, tile); }));
    EXPECT_FALSE(app.shows(QStringLiteral("myShowNewBadge")));

    // The feed gains an episode; the refresh button (mouse) finds it and the tile counts it.
    server.answer(kFeedPath, feedWithNewItem(server.baseUrl()), 200, "application/rss+xml; charset=utf-8");
    ASSERT_TRUE(app.click(QStringLiteral("podcastRefreshShows")));
    // Both conditions are needed: "not refreshing" is also true before the click has taken effect,
    // and new ids alone could appear while the refresh is still running.
    ASSERT_TRUE(app.waitFor([&] { return !subs.refreshing() && !subs.newIdsOf(feed).isEmpty(); }));
    EXPECT_EQ(subs.newIdsOf(feed).size(), 1);
    ASSERT_TRUE(
        app.waitFor([&] { return app.text(QStringLiteral("myShowNewCount")) == QStringLiteral("1"); }));
    EXPECT_TRUE(
        app.waitFor([&] { return insideWindow(app.window, app.shown(QStringLiteral("myShowNewBadge"))); }));
    app.screenshot("podcasts_my_shows_urdu.png");

    // Enter on the tile opens the show with the new episode marked, and counts it seen.
    app.item(QStringLiteral("podcastMyShowList"))->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor(
        [&] { return page() && app.shows(QStringLiteral("episodeRow_0")) && app.routesSettled(); }));
    EXPECT_EQ(page()->model()->count(), 21);
    EXPECT_TRUE(page()->isNew(0));
    app.screenshot("podcast_subscribed_episodes_urdu.png");
    // Opening the show empties the subscription's set of new ids, yet the row's text is read after
    // this wait and must still say "new". The page's mark has to outlive the count, so don't
    // derive one directly from the other.
    EXPECT_TRUE(app.waitFor([&] { return subs.newIdsOf(feed).isEmpty(); }));
    QQuickItem* first = app.shown(QStringLiteral("episodeRow_0"));
    const QString subtitle =
        test_util::findItem(first, QStringLiteral("episodeDuration"))->property("text").toString();
    EXPECT_TRUE(subtitle.contains(Localization::instance().tr(QStringLiteral("podcast_new"))))
        << subtitle.toStdString();
    EXPECT_EQ(test_util::findItem(first, QStringLiteral("episodeDescription"))->property("text").toString(),
              QStringLiteral("A brand new episode."));

    // M marks the keyboard's row played; Enter plays it.
    QQuickItem* list = app.item(QStringLiteral("podcastEpisodeList"));
    list->forceActiveFocus(Qt::TabFocusReason);
    // Moves from row 0 to row 1, which is why the checks below ask about index 1. M toggles: the
    // first press marks the row played, the second takes it back. Enter then plays row 1, not the
    // newly added episode.
    app.press(Qt::Key_Down);
    app.press(Qt::Key_M);
    EXPECT_TRUE(page()->isPlayed(1));
    app.press(Qt::Key_M);
    EXPECT_FALSE(page()->isPlayed(1));
    app.press(Qt::Key_Return);
    AudioEngine& engine = PlayerService::instance().audioHandler()->player();
    // The positions compared below mean something only once the engine is playing and ready, hence
    // the longer limit of 30 seconds.
    ASSERT_TRUE(app.waitFor(
        [&] { return engine.playing() && engine.processingState() == ProcessingState::ready; }, 30s));

    // The mini player skips for an episode: forward 30 s.
    QQuickItem* forward = app.waitShown(QStringLiteral("miniSkipForward"));
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, forward); }));
    // For an episode, the skip button takes the mini player's place for "next".
    EXPECT_FALSE(app.shows(QStringLiteral("miniNext")));
    // The check allows one second less than the full jump. From 2 s, a 30-second skip should land
    // near 32 s, and anything from 31 s on passes.
    const auto before = engine.position();
    ASSERT_TRUE(app.click(QStringLiteral("miniSkipForward")));
    ASSERT_TRUE(app.waitFor([&] { return engine.position() >= before + 29s; }));

    // The player screen: skip back, speed and sleep timer, left to right in Urdu too.
    ASSERT_TRUE(app.click(QStringLiteral("miniPlayerInfo")));
    ASSERT_TRUE(app.waitFor([&] { return app.item(QStringLiteral("playerScreen")) && app.routesSettled(); }));
    QQuickItem* back = app.waitShown(QStringLiteral("skipBackButton"));
    QQuickItem* speed = app.shown(QStringLiteral("episodeSpeedButton"));
    QQuickItem* sleep = app.shown(QStringLiteral("sleepTimerButton"));
    QQuickItem* ahead = app.shown(QStringLiteral("skipForwardButton"));
    for (QQuickItem* control : {back, speed, sleep, ahead})
        ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, control); }));
    EXPECT_LT(RunningApp::centre(back).x(), RunningApp::centre(ahead).x());
    // The forward skip left the position at 29 s or later, so there is room to go back more than
    // 10 s without reaching the start. Playback keeps running forward meanwhile, so only a
    // backward seek can meet the condition.
    const auto beforeBack = engine.position();
    back->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Space);
    ASSERT_TRUE(app.waitFor([&] { return engine.position() < beforeBack - 10s; }));

    ASSERT_TRUE(app.click(QStringLiteral("episodeSpeedButton")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("episodeSpeedMenu")));
    ASSERT_TRUE(app.click(QStringLiteral("speedChoice_150")));
    // An exact comparison works here because 1.5 has an exact binary floating-point value; a speed
    // such as 1.1 would need a tolerance.
    ASSERT_TRUE(app.waitFor([&] { return engine.speed() == 1.5; }));
    // The menu must be gone before the next button takes focus, or Space could go to the open
    // popup instead.
    ASSERT_TRUE(app.popupGone(QStringLiteral("episodeSpeedMenu")));

    sleep->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Space);
    ASSERT_TRUE(app.popupOpened(QStringLiteral("sleepTimerMenu")));
    ASSERT_TRUE(app.click(QStringLiteral("sleepMinutes_15")));
    ASSERT_TRUE(app.popupGone(QStringLiteral("sleepTimerMenu")));
    ListeningControls& controls = ListeningControls::instance();
    EXPECT_EQ(controls.sleepMode(), ListeningControls::sleepAfterTime);
    // Fifteen minutes are 900000 ms. Requiring more than 840000 leaves a minute for the time spent
    // since the choice, while still telling it from a shorter setting.
    EXPECT_GT(controls.sleepRemainingMs(), 14 * 60000);
    EXPECT_TRUE(app.shows(QStringLiteral("sleepTimerText")));
    app.screenshot("podcast_player_urdu.png");
    // The timer is cancelled in the service and not through the menu, so the wait below also shows
    // that the player screen follows the service's state.
    controls.cancelSleepTimer();
    ASSERT_TRUE(app.waitFor([&] { return !app.shows(QStringLiteral("sleepTimerText")); }));

    // The smallest window: every control of the episode's player stays inside it, none over another.
    app.window->resize(360, 560);
    // The window system may apply a resize later, so the layout is measured only after the content
    // has the new width.
    ASSERT_TRUE(app.waitFor([&] { return app.window->contentItem()->width() == 360; }));
    const QStringList names = {QStringLiteral("skipBackButton"),   QStringLiteral("episodeSpeedButton"),
                               QStringLiteral("sleepTimerButton"), QStringLiteral("skipForwardButton"),
                               QStringLiteral("upNextButton"),     QStringLiteral("closePlayer")};
    // Filled in the same order as the names, so one index serves both lists in the overlap
    // messages. The null assertion above the append keeps them aligned.
    QList<QQuickItem*> small;
    for (const QString& name : names) {
        QQuickItem* control = app.shown(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_TRUE(app.waitFor([&] { return insideWindow(app.window, control); })) << name.toStdString();
        small << control;
    }
    // Starting j at i + 1 compares each pair once and no control with itself: six controls give 15
    // pairs. Rectangles that merely share an edge don't count as intersecting in Qt.
    for (int i = 0; i < small.size(); ++i)
        for (int j = i + 1; j < small.size(); ++j)
            EXPECT_FALSE(RunningApp::sceneRect(small[i]).intersects(RunningApp::sceneRect(small[j])))
                << names[i].toStdString() << " over " << names[j].toStdString();
    app.screenshot("podcast_player_small_urdu.png");
    AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), QString());
}

// Builds up two subscriptions by two routes, the file dialog and a drop, then exports them. The
// final checks depend on that order: the dialog's feed comes first in the exported file, the
// dropped one second.
TEST(PodcastListeningUi, opmlThroughTheDialogAndByDragAndDropThenExportOverAnExistingFile) {
    PodcastDirectoryServer server;
    AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), server.baseUrl());
    RunningApp app;
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openTab(QStringLiteral("podcasts")));
    ASSERT_TRUE(app.waitShown(QStringLiteral("podcastNoShowsHint")));
    EXPECT_FALSE(app.shows(QStringLiteral("podcastExportOpml")));
    PodcastSubscriptions& subs = PodcastSubscriptions::instance();

    QTemporaryDir dir;
    // Writes a file with a single untitled feed. The QFile closes when the lambda returns, so the
    // contents are on disk before the path is handed to the app. EXPECT is used because gtest's
    // ASSERT returns without a value, which a lambda returning a path can't do.
    auto writeOpml = [&](const QString& name, const QString& feed) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(opml::write({{QString(), feed}}, QStringLiteral("x")));
        return path;
    };
    const QString vinyl = server.baseUrl() + kFeedPath;
    auto fake = std::make_unique<FakeFilePicker>();
    // Taken before the pointer is moved away. Platform owns the picker from the next line on, but
    // the object stays where it is, so this reference can still set what the dialogs return, until
    // the saved picker is put back.
    FakeFilePicker& dialogs = *fake;
    std::unique_ptr<FilePicker> saved = std::exchange(Platform::instance().filePickerImpl, std::move(fake));
    dialogs.files =
        QList<PickedFile>{PickedFile{writeOpml(QStringLiteral("a.opml"), vinyl), QStringLiteral("a.opml")}};
    ASSERT_TRUE(app.click(QStringLiteral("podcastImportOpml")));
    ASSERT_TRUE(app.waitFor([&] { return subs.count() == 1 && subs.hasEpisodes(vinyl); }));
    // The file named no title: the tile shows the feed's own.
    ASSERT_TRUE(app.waitFor(
        [&] { return app.text(QStringLiteral("myShowTitle")) == QStringLiteral("Vinyl After Dark"); }));

    // A file dragged from the file manager and dropped on the tab.
    const QString other = server.baseUrl() + QStringLiteral("/feeds/other/rss");
    // Drag and drop events don't take ownership of their mime data, so it must outlive both events
    // and is deleted by hand afterwards.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(writeOpml(QStringLiteral("b.opml"), other))});
    QQuickItem* tab = app.shown(QStringLiteral("podcastsScreen"));
    const QPoint at = RunningApp::centre(tab).toPoint();
    // The enter event has to precede the drop, as Qt Quick offers a drop to an area the drag has
    // already entered. Both use the same point, the middle of the tab.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so acceptance can be read on the next line.
    QCoreApplication::sendEvent(app.window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("podcastDropHighlight")); }));
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app.window, &drop);
    // A feed that fails to load still counts as a subscription: the count reaches 2 and the entry
    // is flagged as unavailable. The flag is read only after the fetch has ended.
    ASSERT_TRUE(app.waitFor([&] { return subs.count() == 2 && !subs.refreshing(); }));
    EXPECT_TRUE(subs.subscription(other)->unavailable) << "its feed answers 404";
    app.screenshot("podcasts_my_shows.png");
    EXPECT_FALSE(app.shows(QStringLiteral("podcastDropHighlight")));
    delete mime;

    // Export from the keyboard over a file that exists: asked first, replaced once agreed.
    const QString target = dir.filePath(QStringLiteral("mine.opml"));
    {
        QFile mine(target);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    dialogs.savePath = target;
    SnackBarService::instance().clear();
    QQuickItem* exportButton = app.waitShown(QStringLiteral("podcastExportOpml"));
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, exportButton); }));
    exportButton->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Space);
    QQuickItem* replace = app.waitShown(QStringLiteral("confirmDialogConfirm"));
    ASSERT_NE(replace, nullptr);
    // The button fades in with its dialog, so the click waits until it is practically opaque. The
    // threshold just under 1 avoids an exact comparison on an animated value.
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, replace) && replace->opacity() > 0.999; }));
    app.click(replace);
    ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("confirmDialogConfirm")) == nullptr; }));
    const QList<opml::Feed> back = opml::parse(test_util::readFile(target));
    // Two parsed feeds show that the old contents were replaced. The first title came from the
    // feed itself, as the imported file had none; the second feed never loaded, so it is
    // recognised by its address.
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].title, QStringLiteral("Vinyl After Dark"));
    EXPECT_EQ(back[1].feedUrl, other);
    // Restoring the saved picker destroys the fake one, so the reference to it must not be used
    // past this point.
    Platform::instance().filePickerImpl = std::move(saved);
    AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), QString());
}

// The station goes through three places: added and played on the radio tab, played again from the
// recent list, then deleted on the radio tab. Each place finds it by what the step before left
// behind.
TEST(PodcastListeningUi, inUrduAddAStationByItsAddressFromTheKeyboardAndPlayIt) {
    AudioStreamServer streams;
    // The route never runs out of audio, which suits the later check that the engine treats the
    // station as live.
    streams.route(QStringLiteral("/live"), AudioStreamServer::Mode::endless,
                  test_util::readFile(test_audio::tone(20000, QStringLiteral("mp3"))));
    RunningApp app({.language = QStringLiteral("ur")});
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openTab(QStringLiteral("radio")));
    QQuickItem* add = app.waitShown(QStringLiteral("radioAddStation"));
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, add); }));
    add->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Space);
    QQuickItem* field = app.waitShown(QStringLiteral("textPromptField"));
    ASSERT_TRUE(field);
    // Keys go to whatever holds focus in the window, so typing before the field has it would lose
    // the first characters of the address.
    ASSERT_TRUE(app.waitFor([&] { return field->hasActiveFocus() && insideWindow(app.window, field); }));
    // Sends real key events one character at a time. Latin-1 is enough because the address is
    // plain ASCII.
    for (QChar c : streams.url(QStringLiteral("/live")))
        QTest::keyClick(app.window, c.toLatin1());
    app.press(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return !app.shows(QStringLiteral("textPromptField")); }));
    QQuickItem* chip = app.waitShown(QStringLiteral("myStation_0"));
    ASSERT_TRUE(chip);
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, chip); }));
    // Only an address was typed, so the station is titled by its host, without the "/live" path.
    EXPECT_EQ(app.text(QStringLiteral("myStationTitle")), QStringLiteral("127.0.0.1"));
    SnackBarService::instance().clear();

    app.item(QStringLiteral("radioMyStationList"))->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Return);
    AudioEngine& engine = PlayerService::instance().audioHandler()->player();
    ASSERT_TRUE(app.waitFor(
        [&] { return engine.playing() && engine.processingState() == ProcessingState::ready; }, 30s));
    EXPECT_TRUE(engine.isLive());
    app.screenshot("radio_my_stations_urdu.png");

    // The Recent tab lists it among the stations and episodes, apart from the local songs; Enter on
    // it plays it again.
    run(PlayerService::instance().stop());
    ASSERT_TRUE(app.openTab(QStringLiteral("recent")));
    QQuickItem* recent = app.waitShown(QStringLiteral("recentOnline_0"));
    ASSERT_TRUE(recent);
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, recent); }));
    EXPECT_EQ(app.text(QStringLiteral("recentOnlineName")), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(app.shows(QStringLiteral("noRecentlyPlayed"))) << "no local song was played";
    app.screenshot("recent_online_urdu.png");
    app.item(QStringLiteral("recentOnlineList"))->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor(
        [&] { return engine.playing() && engine.processingState() == ProcessingState::ready; }, 30s));
    run(PlayerService::instance().stop());

    // Delete on the keyboard's chip removes it.
    ASSERT_TRUE(app.openTab(QStringLiteral("radio")));
    // Focus was last placed in the recent tab's list, so it has to be set again here for Delete to
    // reach the station.
    app.item(QStringLiteral("radioMyStationList"))->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Delete);
    ASSERT_TRUE(app.waitFor([&] { return !app.shows(QStringLiteral("myStation_0")); }));
}
