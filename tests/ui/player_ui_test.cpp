// SPDX-License-Identifier: GPL-3.0-or-later
// The mini player and the player screen in the running app, driving the real handler and engine.
#include "audio/audio_engine.h"
#include "screens/mini_player_state.h"
#include "screens/player_screen_state.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "widgets/snack_bar_service.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlcontext.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::findItem;
using test_util::run;
using test_util::spinUntil;

namespace {

/// The running app with what the player tests read off it: the mini player, the player screen, the
/// real engine and handler.
class PlayerApp : public RunningApp {
public:
    QQuickItem* routes() const { return item(QStringLiteral("routes")); }

    // The card is looked up inside its slot, not in the whole window, and the result is null as
    // long as the slot itself cannot be found.
    QQuickItem* miniPlayer() const {
        QQuickItem* slot = item(QStringLiteral("miniPlayerSlot"));
        return slot ? test_util::findItem(slot, QStringLiteral("floatingMiniPlayer")) : nullptr;
    }
    // Dereferences miniPlayer() unchecked, so call it only once the card is known to exist. The
    // test below asserts that right after waitForMain().
    MiniPlayerState* mini() const {
        return qobject_cast<MiniPlayerState*>(miniPlayer()->property("miniState").value<QObject*>());
    }
    QQuickItem* playerScreen() const { return item(QStringLiteral("playerScreen")); }
    // The state hangs on the player screen, so ask for it after waitForPlayer() has succeeded, and
    // ask again when the screen has been closed and reopened.
    PlayerScreenState* player() const {
        return state<PlayerScreenState>(QStringLiteral("playerScreen"), "playerState");
    }
    /// The player screen in front, after its push has finished.
    bool waitForPlayer() const {
        // Depth 2 is the main page plus one pushed page, so this holds only when the player was
        // opened straight from the main page. Waiting for the routes to settle as well keeps later
        // clicks from landing on items that are still moving.
        return waitFor([&] { return playerScreen() != nullptr && routeDepth() == 2 && routesSettled(); });
    }
    /// Pushes the player screen the way the mini player does (for when no mini player is shown).
    void pushPlayer() const {
        // The expression runs in the window's own QML context, so AppRoutes resolves there just as
        // it does for the app's QML. evaluate() does not throw on a script error, hence the
        // hasError() check. A failed ASSERT here leaves only this helper; the caller notices
        // through its own waitForPlayer().
        QQmlExpression push(qmlContext(window), window,
                            QStringLiteral("AppRoutes.push(\"qrc:/Tembro/PlayerScreen.qml\")"));
        push.evaluate();
        ASSERT_FALSE(push.hasError()) << push.error().toString().toStdString();
    }
    // Expected texts come from the same translation table as the app's, so the checks compare keys
    // and do not depend on the wording of one language.
    static QString tr(const char* key) { return Localization::instance().tr(QString::fromLatin1(key)); }

    static AudioEngine* engine() { return PlayerService::instance().player(); }
    static KorvaneAudioHandler* handler() { return PlayerService::instance().audioHandler(); }
};

// One continuous walk in which each stage builds on the one before: the song that is queued here
// plays on through the pause, the opening of the player, the drag, the key seek and the closing.
TEST(PlayerUi, queuedSongShowsInMiniPlayerAndPlayerScreenAndTheSliderSeeksOnRelease) {
    PlayerApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    ASSERT_NE(app.miniPlayer(), nullptr);
    // The card exists from the start and is merely collapsed, so its height, not its presence,
    // tells whether it is shown. The later waits for height() > 0 rest on this.
    EXPECT_EQ(app.miniPlayer()->height(), 0) << "nothing queued: no space taken";
    EXPECT_FALSE(app.item(QStringLiteral("miniPlayerSlot"))->isVisible());

    const Song song = test_audio::localSong(11, QStringLiteral("Night Drive"), test_audio::tone(20000));
    run(PlayerService::instance().playSong(song));
    ASSERT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() > 0; }));
    EXPECT_EQ(app.text(QStringLiteral("miniPlayerTitle")), QStringLiteral("Night Drive"));
    EXPECT_EQ(app.text(QStringLiteral("miniPlayerArtist")), QStringLiteral("Aria Vale"));
    // Progress above zero proves that the position really advances; the playing flag alone could
    // be set before any sound has been played.
    ASSERT_TRUE(app.waitFor([&] { return app.mini()->playing() && app.mini()->progress() > 0; }));

    // Space pauses and plays from anywhere in the main navigation.
    app.press(Qt::Key_Space);
    EXPECT_TRUE(app.waitFor([&] { return !app.engine()->playing(); }));
    app.press(Qt::Key_Space);
    EXPECT_TRUE(app.waitFor([&] { return app.engine()->playing(); }));

    // A tap on the song opens the player.
    const int lightBefore = app.haptics->count(Haptics::Kind::light);
    app.click(QStringLiteral("miniPlayerTitle"));
    ASSERT_TRUE(app.waitForPlayer());
    EXPECT_GT(app.haptics->count(Haptics::Kind::light), lightBefore);
    EXPECT_EQ(app.text(QStringLiteral("playerTitle")), PlayerApp::tr("now_playing"));
    EXPECT_EQ(app.text(QStringLiteral("playerSongTitle")), QStringLiteral("Night Drive"));
    EXPECT_EQ(app.text(QStringLiteral("playerSongArtist")), QStringLiteral("Aria Vale"));
    EXPECT_TRUE(app.shows(QStringLiteral("lyricsButton"))) << "local songs have lyrics";
    EXPECT_FALSE(app.shows(QStringLiteral("liveRadioLabel")));
    EXPECT_FALSE(app.shows(QStringLiteral("streamingLiveLabel")));
    EXPECT_FALSE(app.shows(QStringLiteral("noSongLabel")));
    EXPECT_TRUE(app.shows(QStringLiteral("playerHeart")));

    PlayerScreenState* player = app.player();
    // The bound is loose because it only has to tell that a real duration has arrived. The text
    // check that follows is the strict one: the 20000 ms tone must read 00:20.
    ASSERT_TRUE(app.waitFor([&] { return player->duration() > 19000; }));
    EXPECT_EQ(player->durationText(), QStringLiteral("00:20"));
    QQuickItem* slider = app.item(QStringLiteral("progressSlider"));
    ASSERT_TRUE(slider->isVisible());
    EXPECT_FALSE(slider->property("wheelEnabled").toBool());
    EXPECT_FALSE(app.shows(QStringLiteral("dragBubble")));

    // Drag to about three quarters: the bubble follows the finger; playback jumps only on release.
    QSignalSpy seeks(player, &PlayerScreenState::seekRequested);
    // Points are measured along the slider without 8 px at either end, which is why 16 is taken
    // off the width. With a slider 316 px wide, the usable length is 300 px: the press lands at 8
    // + 30 = 38 px and the drag ends at 8 + 225 = 233 px.
    const QPointF left = slider->mapToScene(QPointF(8, slider->height() / 2));
    const QPointF from = left + QPointF((slider->width() - 16) * 0.1, 0);
    const QPointF to = left + QPointF((slider->width() - 16) * 0.75, 0);
    QTest::mousePress(app.window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    // Ten small moves imitate a finger, each covering a tenth of the way, so the pointer goes from
    // 10% through 16.5% and 23% up to 75%. The last move lands exactly on the release point, so
    // letting go adds no further movement.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(app.window, (from + (to - from) * step / 10.0).toPoint(), 16);
    EXPECT_TRUE(player->dragging());
    EXPECT_TRUE(app.shows(QStringLiteral("dragBubble")));
    const double dragged = player->sliderValue();
    // Three quarters of 20000 ms is 15000 ms. The margin of 1200 ms is 6% of the song and absorbs
    // pixel rounding and the slider's own geometry.
    EXPECT_NEAR(dragged, 15000, 1200);
    // The bubble must show the value under the finger, not the position being played, so the
    // expected text is formatted from the slider's value.
    EXPECT_EQ(player->dragText(), PlayerScreenState::_formatDuration(int64_t(dragged)));
    EXPECT_EQ(seeks.count(), 0) << "no seek while dragging";
    // Playback has only been running since the start of the test, while the drag already points at
    // about 15 s. A position beyond 10 s would mean that the engine had followed the finger.
    EXPECT_LT(app.engine()->position().count(), 10000);
    QTest::mouseRelease(app.window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
    ASSERT_EQ(seeks.count(), 1);
    const qint64 target = seeks.first().first().toLongLong();
    // The slider holds a double and the signal carries whole milliseconds, so up to one
    // millisecond may be lost in the conversion.
    EXPECT_NEAR(double(target), dragged, 1.0);
    EXPECT_FALSE(player->dragging());
    EXPECT_FALSE(app.shows(QStringLiteral("dragBubble")));
    EXPECT_TRUE(app.waitFor([&] { return app.engine()->position().count() >= target - 50; }));

    // The arrow keys seek by five seconds on the focused slider; the wheel changes nothing.
    slider->forceActiveFocus();
    // The slider has to have caught up with the engine after the jump, otherwise the value read
    // next would not be the one the key press starts from.
    ASSERT_TRUE(app.waitFor(
        [&] { return std::abs(player->sliderValue() - app.engine()->position().count()) < 1000; }));
    const double before = player->sliderValue();
    app.press(Qt::Key_Left);
    ASSERT_EQ(seeks.count(), 2);
    // Playback goes on between reading the value and the key press, hence the margin. From 15200
    // ms, for example, the seek should ask for about 10200 ms, and anything from 9600 to 10800
    // passes. Left is used because Right would run into the end of the 20 s song.
    EXPECT_NEAR(double(seeks.last().first().toLongLong()), before - 5000, 600);
    const int seeksBeforeWheel = seeks.count();
    // A hand-made event for one ordinary wheel notch, 120 units of angle, right over the slider.
    // sendEvent() delivers it before returning, so the seek count can be compared at once.
    QWheelEvent wheel(app.centre(slider), app.window->mapToGlobal(app.centre(slider)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(app.window, &wheel);
    EXPECT_EQ(seeks.count(), seeksBeforeWheel);

    // Down arrow closes; playback goes on.
    app.click(QStringLiteral("closePlayer"));
    EXPECT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));
    EXPECT_TRUE(app.engine()->playing());
}

TEST(PlayerUi, spaceInATextFieldTypesInsteadOfPausing) {
    PlayerApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    run(PlayerService::instance().playSong(
        test_audio::localSong(3, QStringLiteral("Typing"), test_audio::tone(20000))));
    ASSERT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() > 0 && app.engine()->playing(); }));

    QQmlComponent component(app.startup->engine());
    component.setData("import QtQuick.Controls\nTextField { objectName: \"searchField\"; width: 200 }",
                      QUrl());
    // create() hands the object to the caller, and setParentItem() only places it in the scene
    // without taking ownership. Being declared after the app and the component, the field is
    // destroyed before either of them.
    std::unique_ptr<QObject> object(component.create(qmlContext(app.window)));
    auto* field = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(field, nullptr) << component.errorString().toStdString();
    field->setParentItem(app.window->contentItem());
    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());
    app.press(Qt::Key_A);
    app.press(Qt::Key_Space);
    app.press(Qt::Key_B);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("a b"));
    // Checking that something did not happen needs a chance for it to happen: a pause set off by
    // the Space key would get its pending events handled here before the engine is asked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.engine()->playing());

    // Focus elsewhere: Space is play/pause again.
    field->setFocus(false);
    app.window->contentItem()->forceActiveFocus();
    app.press(Qt::Key_Space);
    EXPECT_TRUE(app.waitFor([&] { return !app.engine()->playing(); }));
}

TEST(PlayerUi, shuffleAndRepeatLockEachOther) {
    PlayerApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    // Both queue entries play the same file; only their ids and titles tell them apart, which is
    // enough because this test never looks at the sound.
    const QString path = test_audio::tone(20000);
    run(PlayerService::instance().playQueue({test_audio::localSong(1, QStringLiteral("One"), path),
                                             test_audio::localSong(2, QStringLiteral("Two"), path)},
                                            0));
    ASSERT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() > 0; }));
    app.click(QStringLiteral("miniPlayerTitle"));
    ASSERT_TRUE(app.waitForPlayer());
    PlayerScreenState* player = app.player();
    // Both buttons are fetched once and used to the end, which works because the player screen
    // stays open for the whole test.
    QQuickItem* shuffle = app.item(QStringLiteral("shuffleButtonControl"));
    QQuickItem* repeat = app.item(QStringLiteral("repeatButtonControl"));
    ASSERT_TRUE(shuffle && repeat);
    EXPECT_TRUE(shuffle->isEnabled());
    EXPECT_TRUE(repeat->isEnabled());
    EXPECT_EQ(player->shuffleTooltipKey(), QStringLiteral("tooltip_shuffle"));

    // Repeat all greys shuffle out, and a click on it does nothing.
    app.click(repeat);
    ASSERT_TRUE(app.waitFor([&] { return PlayerService::instance().repeatMode() == TembroRepeatMode::all; }));
    EXPECT_FALSE(shuffle->isEnabled());
    EXPECT_EQ(player->shuffleTooltipKey(), QStringLiteral("shuffle_locked_by_repeat"));
    app.click(shuffle);
    QCoreApplication::processEvents();
    EXPECT_FALSE(PlayerService::instance().shuffleEnabled());
    // Calls the state directly, past the disabled button, so the lock is shown to hold in the
    // state itself and not just in what can be clicked.
    player->toggleShuffle();
    EXPECT_FALSE(PlayerService::instance().shuffleEnabled()) << "the state refuses too";

    // Repeat one, then off: shuffle is free again.
    app.click(repeat);
    // Each click moves repeat one step, from off to all to one and back to off. Waiting for the
    // mode between clicks makes sure that each step is seen, and shuffle must stay locked in both
    // modes that are on.
    ASSERT_TRUE(app.waitFor([&] { return PlayerService::instance().repeatMode() == TembroRepeatMode::one; }));
    EXPECT_FALSE(shuffle->isEnabled());
    app.click(repeat);
    ASSERT_TRUE(app.waitFor([&] { return PlayerService::instance().repeatMode() == TembroRepeatMode::off; }));
    EXPECT_TRUE(shuffle->isEnabled());

    // Shuffle on greys repeat out.
    const int selections = app.haptics->count(Haptics::Kind::selection);
    app.click(shuffle);
    ASSERT_TRUE(app.waitFor([&] { return PlayerService::instance().shuffleEnabled(); }));
    EXPECT_GT(app.haptics->count(Haptics::Kind::selection), selections);
    EXPECT_FALSE(repeat->isEnabled());
    EXPECT_EQ(player->repeatTooltipKey(), QStringLiteral("repeat_locked_by_shuffle"));
    app.click(repeat);
    QCoreApplication::processEvents();
    // Had the click got through, the mode would now be all, the step that follows off.
    EXPECT_EQ(PlayerService::instance().repeatMode(), TembroRepeatMode::off);
    app.click(shuffle);
    ASSERT_TRUE(app.waitFor([&] { return !PlayerService::instance().shuffleEnabled(); }));
    EXPECT_TRUE(repeat->isEnabled());
    EXPECT_EQ(player->repeatTooltipKey(), QStringLiteral("tooltip_repeat"));
}

TEST(PlayerUi, radioStationShowsLiveLabelsAndNoLyrics) {
    // Declared before the app so that it is destroyed after it: the stream stays available for as
    // long as the engine may be reading from it.
    AudioStreamServer server;
    server.route(QStringLiteral("/live"), AudioStreamServer::Mode::chunked,
                 test_util::readFile(test_audio::tone(3000, QStringLiteral("mp3"))));
    PlayerApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    run(PlayerService::instance().playSong(
        test_audio::radioSong(QStringLiteral("Loop FM"), server.url(QStringLiteral("/live")))));
    // Only the card is waited for, not playback, since the labels checked below depend on which
    // song is queued and not on sound coming out.
    ASSERT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() > 0; }));
    EXPECT_EQ(app.text(QStringLiteral("miniPlayerTitle")), QStringLiteral("Loop FM"));
    EXPECT_TRUE(app.mini()->isRadio());

    app.click(QStringLiteral("miniPlayerTitle"));
    ASSERT_TRUE(app.waitForPlayer());
    EXPECT_TRUE(app.shows(QStringLiteral("liveRadioLabel")));
    EXPECT_EQ(app.text(QStringLiteral("liveRadioLabel")), PlayerApp::tr("live_radio"));
    EXPECT_TRUE(app.shows(QStringLiteral("streamingLiveLabel")));
    EXPECT_EQ(app.text(QStringLiteral("streamingLiveLabel")), PlayerApp::tr("streaming_live"));
    EXPECT_FALSE(app.shows(QStringLiteral("progressSlider")));
    EXPECT_FALSE(app.shows(QStringLiteral("lyricsButton")));
    EXPECT_EQ(app.player()->placeholderIcon(), QStringLiteral("radio"));
}

TEST(PlayerUi, swipingTheMiniPlayerAwayStopsAndEmptiesTheQueueUntilUndone) {
    PlayerApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    // The message waits for the test's click however slow the machine.
    SnackBarService::instance().setDurationMs(120000);
    const QString tone = test_audio::tone(20000);
    // Starting at index 1, with a song on either side, makes the later Undo check meaningful: a
    // queue restored at its beginning would show index 0 instead.
    run(PlayerService::instance().playQueue({test_audio::localSong(4, QStringLiteral("Before"), tone),
                                             test_audio::localSong(5, QStringLiteral("Gone Soon"), tone),
                                             test_audio::localSong(6, QStringLiteral("After"), tone)},
                                            1));
    ASSERT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() > 0 && app.engine()->playing(); }));
    // The song has to be well under way before the swipe, so that a position kept by Undo can be
    // told from a restart near zero.
    ASSERT_TRUE(app.waitFor([&] { return app.engine()->position().count() > 1500; }));

    // A short drag springs back and changes nothing.
    QQuickItem* title = app.item(QStringLiteral("miniPlayerTitle"));
    // The card and title pointers are kept to the end of the test. The card is hidden and shown
    // again rather than rebuilt, so its x can be checked once more after the swipe.
    QQuickItem* card = app.item(QStringLiteral("miniPlayerCard"));
    app.drag(app.centre(title), app.centre(title) + QPointF(40, 0));
    EXPECT_TRUE(app.waitFor([&] { return card->x() == 0; }));
    EXPECT_TRUE(app.engine()->playing());
    EXPECT_EQ(app.routeDepth(), 1) << "a drag is no tap";

    // A swipe to the left over 60% of the card's width, for example 240 px on a card 400 px wide.
    // The centre and the width are read anew at each call, so call it only while the card is
    // shown.
    const auto swipe = [&] {
        app.drag(app.centre(title), app.centre(title) - QPointF(app.miniPlayer()->width() * 0.6, 0));
    };
    const auto queueIds = [&] {
        QList<int64_t> ids;
        for (const Song& song : app.handler()->songQueue())
            ids << song.id;
        return ids;
    };
    // Swiped away by mistake: the snack bar's Undo brings back the queue, its song and its place, and
    // playing again is no new play.
    const int64_t swipedAt = app.engine()->position().count();
    QSignalSpy plays(app.handler(), &KorvaneAudioHandler::playRecorded);
    SnackBarService::instance().clear(); // nothing older stands in front of the swipe's message
    swipe();
    ASSERT_TRUE(app.waitFor([&] { return app.handler()->songQueue().isEmpty(); }));
    QQuickItem* undo = app.waitShown(QStringLiteral("snackBarAction"));
    ASSERT_NE(undo, nullptr) << "the bar shows: " << SnackBarService::instance().text().toStdString();
    EXPECT_EQ(undo->property("text").toString(), PlayerApp::tr("action_undo"));
    EXPECT_EQ(SnackBarService::instance().text(), PlayerApp::tr("queue_cleared"));
    // The bar must have come to rest inside the window before the click, or the click could miss
    // the button.
    ASSERT_TRUE(app.waitFor([&] {
        const QRectF bar = app.sceneRect(app.item(QStringLiteral("snackBar")));
        return QRectF(0, 0, app.window->width(), app.window->height()).contains(bar) &&
               bar.contains(app.sceneRect(undo));
    })) << "the snack bar and its button lie inside the window";
    app.click(undo);
    // The four conditions are waited for together because they need not come true in the same
    // moment.
    ASSERT_TRUE(app.waitFor([&] {
        return queueIds() == QList<int64_t>{4, 5, 6} && app.handler()->currentIndex() == 1 &&
               app.engine()->playing() && app.miniPlayer()->height() > 0;
    }));
    // The 100 ms allow for a slightly earlier restart: swiped at 1600 ms, the song must be at 1500
    // ms or later.
    EXPECT_GE(app.engine()->position().count(), swipedAt - 100) << "the place in the song is kept";
    EXPECT_EQ(plays.count(), 0);
    EXPECT_FALSE(SnackBarService::instance().active());

    // The second swipe is not undone. The count is read after the first one, so exactly one more
    // medium tick has to follow.
    const int mediums = app.haptics->count(Haptics::Kind::medium);
    swipe();
    ASSERT_TRUE(app.waitFor([&] { return app.handler()->songQueue().isEmpty(); }));
    EXPECT_EQ(app.haptics->count(Haptics::Kind::medium), mediums + 1);
    EXPECT_TRUE(app.waitFor([&] { return !app.engine()->playing(); }));
    EXPECT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() == 0; }));
    EXPECT_FALSE(app.item(QStringLiteral("miniPlayerSlot"))->isVisible());
    EXPECT_FALSE(PlayerService::instance().currentSong().has_value());

    app.pushPlayer();
    ASSERT_TRUE(app.waitForPlayer());
    EXPECT_TRUE(app.shows(QStringLiteral("noSongLabel")));
    EXPECT_EQ(app.text(QStringLiteral("noSongLabel")), PlayerApp::tr("no_song_playing"));
    EXPECT_FALSE(app.shows(QStringLiteral("playerBody")));
    // The app bar stays usable; cast and card have nothing to act on.
    QSignalSpy casts(app.player(), &PlayerScreenState::castRequested);
    // Both spies attach to the state of the player that was just pushed, and must exist before the
    // clicks they watch.
    QSignalSpy cards(app.player(), &PlayerScreenState::holographicCardRequested);
    app.click(QStringLiteral("castButton"));
    app.click(QStringLiteral("holographicCardButton"));
    EXPECT_EQ(casts.count(), 0);
    EXPECT_EQ(cards.count(), 0);
    app.press(Qt::Key_Escape);
    EXPECT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));

    // Playing again builds a new queue and brings the card back in place.
    run(PlayerService::instance().playSong(
        test_audio::localSong(6, QStringLiteral("Back Again"), test_audio::tone(20000))));
    ASSERT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() > 0; }));
    // The swipe had moved this card sideways, so x must be back at zero or the new song would show
    // up displaced.
    EXPECT_EQ(card->x(), 0);
    EXPECT_EQ(app.text(QStringLiteral("miniPlayerTitle")), QStringLiteral("Back Again"));
    // The service is shared by the tests of this process, so the long duration must not be left
    // behind for them.
    SnackBarService::instance().setDurationMs(SnackBarService::kDefaultDurationMs);
}

// Pictures need real OpenGL (the offscreen platform skips blur and glow), so a child run of this program
// takes them on the X server that scripts/test.sh provides.
TEST(PlayerScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    // The names must match what the child test saves: each of the two themes gives a mini player
    // and a player picture, and the small window and the snack bar add one each, six in all.
    screenshots::captureInChild(QStringLiteral("PlayerScreenshotChild.*"),
                                {"mini_player_sakura.png", "player_sakura.png",
                                 "mini_player_midnightNeon.png", "player_midnightNeon.png",
                                 "player_small_window.png", "snack_bar_undo.png"},
                                90000);
}

TEST(PlayerScreenshotChild, capture) {
    // An ordinary run of the program reaches this test as well and has to pass over it.
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by PlayerScreenshots.underX11";
    PlayerApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    run(PlayerFXService::instance().setBeatSyncLighting(true));
    run(PlayerService::instance().playSong(
        test_audio::localSong(21, QStringLiteral("Midnight Boulevard"), test_audio::tone(60000))));
    ASSERT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() > 0 && app.engine()->playing(); }));

    // The glow breathes all the time, so a picture is taken once it is well lit.
    auto glowAt = [&](const char* name) {
        // Looked up at each call, because the player screen is closed and opened again between
        // pictures and a kept pointer could outlive its glow.
        QQuickItem* glow = app.item(QString::fromLatin1(name));
        return glow ? glow->property("glowState").value<QObject*>() : nullptr;
    };
    auto grabLit = [&](const char* glowName, const QString& file) {
        QObject* glow = glowAt(glowName);
        ASSERT_NE(glow, nullptr) << glowName;
        ASSERT_TRUE(app.waitFor([&] { return glow->property("value").toDouble() > 0.45; }, 10s)) << glowName;
        app.grab(file);
    };
    for (const char* theme : {"sakura", "midnightNeon"}) {
        AppThemeManager::instance().changeThemeByName(QString::fromLatin1(theme));
        // The picture has to wait until the window itself shows the new theme's background.
        // Comparing rgba() looks at the 8-bit channels only, so finer differences inside the
        // colours do not matter.
        ASSERT_TRUE(app.waitFor([&] {
            return app.window->color().rgba() ==
                   AppThemeManager::instance().current()->backgroundColor().rgba();
        }));
        grabLit("miniPlayerGlow", QStringLiteral("mini_player_%1.png").arg(QString::fromLatin1(theme)));
        app.click(QStringLiteral("miniPlayerTitle"));
        ASSERT_TRUE(app.waitForPlayer());
        grabLit("albumPulseGlow", QStringLiteral("player_%1.png").arg(QString::fromLatin1(theme)));
        app.click(QStringLiteral("closePlayer"));
        ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));
    }
    // The swipe's snack bar with its Undo, over the dock; Undo puts the song back.
    SnackBarService::instance().setDurationMs(120000);
    SnackBarService::instance().clear();
    QQuickItem* title = app.item(QStringLiteral("miniPlayerTitle"));
    app.drag(app.centre(title), app.centre(title) - QPointF(app.miniPlayer()->width() * 0.6, 0));
    QQuickItem* undo = app.waitShown(QStringLiteral("snackBarAction"));
    ASSERT_NE(undo, nullptr);
    QQuickItem* bar = app.item(QStringLiteral("snackBar"));
    ASSERT_TRUE(app.waitFor([&] {
        return bar->opacity() == 1 &&
               QRectF(0, 0, app.window->width(), app.window->height()).contains(app.sceneRect(bar));
    }));
    app.screenshot("snack_bar_undo.png");
    // The song has to be back before the next part, which opens the player by tapping the mini
    // player's title.
    app.click(undo);
    ASSERT_TRUE(app.waitFor([&] { return app.miniPlayer()->height() > 0 && app.engine()->playing(); }));
    SnackBarService::instance().setDurationMs(SnackBarService::kDefaultDurationMs);

    // The smallest window: the artwork gives way so that the controls stay on screen.
    app.window->resize(360, 560);
    // The window system may apply a resize later, so the width of the routes item serves as proof
    // that the content has been laid out at the new size.
    ASSERT_TRUE(app.waitFor([&] { return app.routes()->width() == 360; }));
    app.click(QStringLiteral("miniPlayerTitle"));
    ASSERT_TRUE(app.waitForPlayer());
    QQuickItem* controls = app.item(QStringLiteral("controlRow"));
    // The point is the row's lower edge in window coordinates: a row starting at 480 and 64 px
    // tall ends at 544 and still fits into 560.
    EXPECT_LE(controls->mapToScene(QPointF(0, controls->height())).y(), 560);
    grabLit("albumPulseGlow", QStringLiteral("player_small_window.png"));
    run(PlayerFXService::instance().setBeatSyncLighting(false));
}

} // namespace
