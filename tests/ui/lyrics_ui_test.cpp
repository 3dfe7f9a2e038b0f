// SPDX-License-Identifier: GPL-3.0-or-later
// The lyrics sheet in the running app: opened from the player screen's pill while a song plays.
#include "app/startup.h"
#include "audio/audio_engine.h"
#include "platform/app_settings.h"
#include "platform/platform.h"
#include "screens/player_screen_state.h"
#include "services/locale_service.h"
#include "services/lyrics_service.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/loopback_server.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/temp_tree.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "theme/theme_controller.h"
#include "widgets/lyrics_sheet_state.h"

#include <QDir>
#include <QQmlApplicationEngine>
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

/// The app with a music folder of its own: a one-minute tone with Spanish and English LRC files beside
/// it, and a lyrics server that knows one song by its plain words and no other song.
struct LyricsWorld {
    // LyricsApp names this type as a base ahead of RunningApp, and C++ constructs bases in that
    // order. The paths, the server address and the music files are therefore in place before the
    // app is constructed, and the app is torn down before they go.
    LyricsWorld() {
        Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(dir.path());
        // The answer hangs on the track_name parameter alone: "Small Hours Waltz" selects the
        // get_plain_only fixture, and another title selects not_found. The handler is registered
        // before the server starts, so no request can arrive without it.
        server.http().Get("/api/get", [](const httplib::Request& req, httplib::Response& res) {
            const QString name = QStringLiteral("lrclib/%1.json")
                                     .arg(req.get_param_value("track_name") == "Small Hours Waltz"
                                              ? QStringLiteral("get_plain_only")
                                              : QStringLiteral("not_found"));
            // Only the name get_plain_only contains "plain", so the not_found body goes out with
            // status 404 and the other keeps the default success status.
            if (!name.contains(QLatin1String("plain")))
                res.status = 404;
            res.set_content(test_util::readFile(test_util::fixture(name)).toStdString(), "application/json");
        });
        server.start();
        AppSettings::instance().setOverride(QStringLiteral("lrclib_base_url"), server.baseUrl());
        const QString tone = musicFile(QStringLiteral("Faro.wav"));
        // musicFile() only builds a path, and QFile::copy creates no directories, so the folder
        // must exist before the tone and the LRC files are written.
        QDir().mkpath(dir.filePath(QStringLiteral("music")));
        // 60000 ms leaves room for the furthest fixed seek in these tests, 33000 ms, with playback
        // still running afterwards.
        test_audio::makeTone(tone, test_audio::encoderFor(QStringLiteral("wav")), 60000);
        QFile::copy(test_util::fixture(QStringLiteral("lrc/sample.lrc")),
                    musicFile(QStringLiteral("Faro.lrc")));
        QFile::copy(test_util::fixture(QStringLiteral("lrc/sample.en.lrc")),
                    musicFile(QStringLiteral("Faro.en.lrc")));
    }
    // The settings singleton outlives this object, so the override must not keep the address of a
    // server that is about to go. The destructor body runs while the server member still exists.
    ~LyricsWorld() { AppSettings::instance().setOverride(QStringLiteral("lrclib_base_url"), QString()); }

    QString musicFile(const QString& name) const { return dir.filePath(QStringLiteral("music/") + name); }
    // The title does not affect the path: a song made here plays Faro.wav and so has the LRC files
    // beside it. The id is what tells songs apart in playAndShowPlayer().
    Song song(int64_t id, const QString& title) const {
        const QString path = musicFile(QStringLiteral("Faro.wav"));
        return Song{.id = id,
                    .title = title,
                    .artist = QStringLiteral("Las Mareas Quietas"),
                    .data = path,
                    .uri = path};
    }
    /// A song whose lyrics are only what the server says: the same tone under another name.
    Song serverSong(int64_t id, const QString& title) const {
        // The title doubles as the file name, so it must be valid as one. "Nobody Knows" becomes
        // music/Nobody Knows.wav, which has no LRC file of that name beside it.
        const QString path = musicFile(title + QStringLiteral(".wav"));
        // QFile::copy refuses to overwrite, so a second call with the same title reuses the copy
        // already there.
        if (!QFile::exists(path))
            QFile::copy(musicFile(QStringLiteral("Faro.wav")), path);
        return Song{
            .id = id, .title = title, .artist = QStringLiteral("Edda Marrow"), .data = path, .uri = path};
    }

    // Both members are ready before the constructor body uses them. They are destroyed in reverse
    // order, so the server goes before the temporary folder is removed.
    QTemporaryDir dir;
    LoopbackServer server;
};

/// The app started over the lyrics world: a user's steps on the player screen and its lyrics sheet.
class LyricsApp : public LyricsWorld, public RunningApp {
public:
    static AudioEngine* engine() { return PlayerService::instance().player(); }

    /// Plays @p s and brings the player screen to the front.
    void playAndShowPlayer(const Song& s) {
        // Waiting for playing() alone would not do, since an earlier song may still be sounding;
        // the id has to match as well.
        run(PlayerService::instance().playSong(s));
        ASSERT_TRUE(spinUntil([&] {
            const std::optional<Song> current = PlayerService::instance().currentSong();
            return current && current->id == s.id && engine()->playing();
        }));
        // A later call in the same test finds the screen already in front and skips the push, so a
        // second player screen is not stacked on the first.
        if (!shown(QStringLiteral("playerScreen"))) {
            // Pushed the way the mini player does it.
            QQmlExpression push(qmlContext(window), window,
                                QStringLiteral("AppRoutes.push(\"qrc:/Tembro/PlayerScreen.qml\")"));
            // The expression runs in the window's own QML context, which is where the name
            // AppRoutes resolves. An error is known only after evaluate(), hence the check that
            // follows it.
            push.evaluate();
            ASSERT_FALSE(push.hasError()) << push.error().toString().toStdString();
            // Waiting for the routes to settle too means openSheet() clicks a pill that is no
            // longer moving.
            ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("playerScreen")) && routesSettled(); }));
        }
    }
    /// Opens the sheet with the lyrics pill and waits for its lyrics.
    LyricsSheetState* openSheet() {
        QQuickItem* pill = shown(QStringLiteral("lyricsButton"));
        // GoogleTest's fatal assertions need a function returning void, so a missing pill is
        // recorded with EXPECT and handed to the caller as null.
        EXPECT_NE(pill, nullptr);
        if (!pill)
            return nullptr;
        click(pill);
        LyricsSheetState* state = nullptr;
        // The sheet's content appears some time after the click, so the state is looked up afresh
        // on each poll. On a time-out the last value seen is returned, which is null if no content
        // was shown; callers check for that.
        spinUntil([&] {
            QQuickItem* content = shown(QStringLiteral("lyricsSheetContent"));
            state = content
                        ? qobject_cast<LyricsSheetState*>(content->property("sheetState").value<QObject*>())
                        : nullptr;
            return state && !state->loading();
        });
        return state;
    }
    QQuickItem* sheet() const { return shown(QStringLiteral("lyricsSheet")); }
    bool sheetClosed() const { return item(QStringLiteral("lyricsSheetContent")) == nullptr; }
};

// One continuous session: each block starts from the position, highlight and seek count the
// previous one left. The active line goes from index 0 to 1 by playback, to 4 by a click, and then
// the keyboard picks 5.
TEST(LyricsUi, highlightFollowsPlaybackAndALineClickSeeksThere) {
    LyricsApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(spinUntil([&] { return app.window->property("mainShown").toBool() && app.routesSettled(); }));
    app.playAndShowPlayer(app.song(41, QStringLiteral("Faro de papel")));
    LyricsSheetState* lyrics = app.openSheet();
    ASSERT_NE(lyrics, nullptr);
    ASSERT_TRUE(lyrics->hasLines());
    EXPECT_EQ(lyrics->songLine(), QStringLiteral("Faro de papel — Las Mareas Quietas"));
    EXPECT_EQ(lyrics->selectedLanguage(), int(LyricsLanguage::original));
    EXPECT_EQ(lyrics->lineTexts().first(), QStringLiteral("Enciendo una lámpara en el muelle vacío"));
    EXPECT_EQ(lyrics->activeIndex(), 0) << "before the first line, the first is highlighted";

    // Playing on from just before the second line, the highlight moves to it by itself.
    run(app.engine()->seek(12500ms));
    ASSERT_TRUE(spinUntil([&] { return lyrics->activeIndex() == 1; }, 10s));
    // The highlight must not run ahead of the sound: when it reaches index 1, at least 13150 -
    // 12500 = 650 ms must have been played since the seek.
    EXPECT_GE(app.engine()->position().count(), 13150);
    QQuickItem* list = app.shown(QStringLiteral("lyricsList"));
    ASSERT_NE(list, nullptr);
    QQuickItem* second = findItem(list, QStringLiteral("lyricLine1"));
    ASSERT_NE(second, nullptr);
    // The line's top edge, not its centre, is compared with the middle of the list, in list
    // coordinates that include the scrolling. In a list 400 high, a top strictly between 198 and
    // 202 passes.
    ASSERT_TRUE(spinUntil([&] {
        const double middle = list->height() / 2;
        const double top = second->mapToItem(list, QPointF(0, 0)).y();
        return std::abs(top - middle) < 2;
    })) << "the active line scrolls to the middle";

    // A click on a later line jumps there.
    QSignalSpy seeks(lyrics, &LyricsSheetState::seekRequested);
    QQuickItem* later = nullptr;
    // The row may not exist yet or may lie below the visible part. Its bottom edge must be inside
    // the list, or the click could land on something else.
    ASSERT_TRUE(spinUntil([&] {
        later = findItem(list, QStringLiteral("lyricLine4"));
        return later && later->isVisible() &&
               later->mapToItem(list, QPointF(0, later->height())).y() < list->height();
    }));
    app.click(later);
    // The earlier seek went straight to the engine and came before the spy was made, so the one
    // signal counted here is from the click.
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks.first().first().toLongLong(), 31200);
    ASSERT_TRUE(spinUntil([&] { return app.engine()->position().count() >= 31200; }));
    // Playback continues while the test polls, so the position is checked as a range: from 31200
    // up to 35000 leaves 3800 ms of slack.
    EXPECT_LT(app.engine()->position().count(), 35000);
    EXPECT_EQ(lyrics->activeIndex(), 4);

    // From the keyboard: the focused list moves its current line with the arrows, Enter seeks to it.
    list->forceActiveFocus();
    QTest::keyClick(app.window, Qt::Key_Down);
    // Read before Enter is pressed, so that it is the row Enter acts on even if the seek then
    // moves the list.
    const int current = list->property("currentIndex").toInt();
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_EQ(seeks.count(), 2);
    // The expected time is parsed from the fixture itself rather than asked of the sheet.
    // QList::value() gives a default line for an index out of range, so a wrong row fails the
    // comparison instead of crashing.
    const QList<TimedLyricLine> lines = LyricsService::parseLrc(
        QString::fromUtf8(test_util::readFile(test_util::fixture(QStringLiteral("lrc/sample.lrc")))));
    EXPECT_EQ(current, 5);
    EXPECT_EQ(seeks.last().first().toLongLong(), lines.value(current).time.count());

    // The language selector lists the languages with lines and switches to English.
    app.click(app.shown(QStringLiteral("lyricsLanguageButton")));
    ASSERT_TRUE(spinUntil([&] { return app.shown(QStringLiteral("lyricsLanguageRow1")) != nullptr; }));
    EXPECT_NE(app.shown(QStringLiteral("lyricsLanguageRow0")), nullptr);
    // Checked after row 1 has appeared, so the missing row cannot be explained by a menu that is
    // still closed.
    EXPECT_EQ(app.shown(QStringLiteral("lyricsLanguageRow2")), nullptr) << "no romanized lyrics";
    app.click(app.shown(QStringLiteral("lyricsLanguageRow1")));
    // The menu must be gone before the Escape below, which is meant for the sheet.
    ASSERT_TRUE(spinUntil([&] { return !app.shown(QStringLiteral("lyricsLanguageRow1")); }));
    EXPECT_EQ(lyrics->selectedLanguage(), int(LyricsLanguage::english));
    EXPECT_EQ(lyrics->lineTexts().first(), QStringLiteral("I light a lamp on the empty pier"));

    // Escape closes the sheet; playback goes on.
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return app.sheetClosed(); }));
    EXPECT_TRUE(app.engine()->playing());
}

TEST(LyricsUi, aSongWithoutLyricsSaysSoAndDisablesTheLanguageButton) {
    LyricsApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(spinUntil([&] { return app.window->property("mainShown").toBool() && app.routesSettled(); }));
    app.playAndShowPlayer(app.serverSong(42, QStringLiteral("Nobody Knows")));
    LyricsSheetState* lyrics = app.openSheet();
    ASSERT_NE(lyrics, nullptr);
    // A 404 from the server counts as a song without lyrics and not as an error, so both flags
    // have to be false.
    EXPECT_FALSE(lyrics->hasLines());
    EXPECT_FALSE(lyrics->failed());
    EXPECT_NE(app.shown(QStringLiteral("noSyncedLyricsLabel")), nullptr);
    EXPECT_EQ(app.shown(QStringLiteral("lyricsList")), nullptr);
    QQuickItem* language = app.shown(QStringLiteral("lyricsLanguageButton"));
    ASSERT_NE(language, nullptr);
    EXPECT_FALSE(language->isEnabled());
    app.click(app.shown(QStringLiteral("lyricsCloseButton")));
    EXPECT_TRUE(spinUntil([&] { return app.sheetClosed(); }));
}

TEST(LyricsScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    // The list must match what the child test saves: four pictures for each of two themes and two
    // in Urdu, ten in all. A picture added to or dropped from one side has to change on the other.
    screenshots::captureInChild(QStringLiteral("LyricsScreenshotChild.*"),
                                {"lyrics_synced_sakura.png", "lyrics_plain_sakura.png",
                                 "lyrics_none_sakura.png", "lyrics_languages_sakura.png",
                                 "lyrics_synced_midnightNeon.png", "lyrics_plain_midnightNeon.png",
                                 "lyrics_none_midnightNeon.png", "lyrics_languages_midnightNeon.png",
                                 "lyrics_synced_urdu.png", "lyrics_languages_urdu.png"},
                                150000);
}

TEST(LyricsScreenshotChild, capture) {
    // A plain run of the whole program reaches this test too, and there it must skip.
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by LyricsScreenshots.underX11";
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    LyricsApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(spinUntil([&] { return app.window->property("mainShown").toBool() && app.routesSettled(); }));
    // The three songs cover the three states of the sheet: LRC files on disk, plain words from the
    // server, and a 404. Their ids differ so that switching between them can be detected.
    const Song synced = app.song(51, QStringLiteral("Faro de papel"));
    const Song plain = app.serverSong(52, QStringLiteral("Small Hours Waltz"));
    const Song none = app.serverSong(53, QStringLiteral("Nobody Knows"));

    // Takes one picture and leaves the sheet closed, which the next call relies on to reach the
    // lyrics pill. Ask for languages only with a song that has a second language, since the lambda
    // waits for row 1 of the menu.
    auto shoot = [&](const Song& s, const QString& file, bool languages) {
        app.playAndShowPlayer(s);
        LyricsSheetState* lyrics = app.openSheet();
        ASSERT_NE(lyrics, nullptr);
        if (lyrics->hasLines()) {
            run(app.engine()->seek(33000ms));
            ASSERT_TRUE(spinUntil([&] { return lyrics->activeIndex() == 4; }));
        }
        if (languages) {
            app.click(app.shown(QStringLiteral("lyricsLanguageButton")));
            ASSERT_TRUE(
                spinUntil([&] { return app.shown(QStringLiteral("lyricsLanguageRow1")) != nullptr; }));
        }
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout the call.
        screenshots::saveSettled(app.window, file.toUtf8().constData());
        if (languages) {
            // The menu lies over the sheet and is closed first, so that the click on the close
            // button reaches the sheet.
            QTest::keyClick(app.window, Qt::Key_Escape);
            ASSERT_TRUE(
                spinUntil([&] { return app.shown(QStringLiteral("lyricsLanguageRow1")) == nullptr; }));
        }
        app.click(app.shown(QStringLiteral("lyricsCloseButton")));
        ASSERT_TRUE(spinUntil([&] { return app.sheetClosed(); }));
    };
    // The theme changes between shots, while the sheet is closed. The last one, midnightNeon,
    // stays in force for the Urdu pictures.
    for (const char* theme : {"sakura", "midnightNeon"}) {
        AppThemeManager::instance().changeThemeByName(QString::fromLatin1(theme));
        const QString t = QString::fromLatin1(theme);
        shoot(synced, QStringLiteral("lyrics_synced_%1.png").arg(t), false);
        shoot(plain, QStringLiteral("lyrics_plain_%1.png").arg(t), false);
        shoot(none, QStringLiteral("lyrics_none_%1.png").arg(t), false);
        shoot(synced, QStringLiteral("lyrics_languages_%1.png").arg(t), true);
    }
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    // The window's font family shows that the language switch has reached the interface; a picture
    // taken earlier could still have the old font.
    ASSERT_TRUE(spinUntil([&] {
        return app.window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    shoot(synced, QStringLiteral("lyrics_synced_urdu.png"), false);
    shoot(synced, QStringLiteral("lyrics_languages_urdu.png"), true);
    // The locale service is a singleton that outlives the app object, so the language is put back
    // to English by hand.
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

} // namespace
