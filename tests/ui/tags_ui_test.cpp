// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of tagged files as a user sees it: titles and artists from the tags in the folder's list
// and on the album page, and the embedded cover in the mini player.
#include "platform/app_settings.h"
#include "platform/platform.h"
#include "screens/album_detail_screen_state.h"
#include "screens/albums_screen_state.h"
#include "screens/library_screen_state.h"
#include "services/player_service.h"
#include "services/tag_service.h"
#include "support/loopback_server.h"
#include "support/music_home.h"
#include "support/running_app.h"
#include "support/tagged_files.h"
#include "support/test_util.h"

#include <QDir>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using test_util::spinUntil;

namespace {

// Reads one entry of the tile's "fields" map. A null tile and a key that is not in the map both
// give an empty string, so a polling loop may pass in rows that do not exist yet.
QString shownText(QQuickItem* tile, const char* field) {
    return tile ? tile->property("fields").toMap().value(QString::fromLatin1(field)).toString() : QString();
}

} // namespace

TEST(TagsUi, taggedFolderShowsItsTagsAndCover) {
    QTemporaryDir dir;
    const MusicHome home({}, std::chrono::milliseconds(100));
    const QString folder = home.home + QStringLiteral("/Music/rips-2019");
    QDir().mkpath(folder);
    // File names unlike the tags, so that the test tells them apart.
    tagged_files::make(folder + QStringLiteral("/01.mp3"),
                       {QStringLiteral("Harbour Lights"),
                        QStringLiteral("The Quays"),
                        QStringLiteral("Tidewater"),
                        {},
                        tagged_files::picture(QColor(200, 40, 40), 600, 600)});
    // This file shares artist and album with the first but has no picture, so the cover check at
    // the end has to play the other one. By title the two sort the other way round than by file
    // name: "Anchor Song" is 02, "Harbour Lights" is 01.
    tagged_files::make(
        folder + QStringLiteral("/02.flac"),
        {QStringLiteral("Anchor Song"), QStringLiteral("The Quays"), QStringLiteral("Tidewater"), {}, {}});

    // Holds the test's own provider until the swap below; from then on it holds the provider that
    // was installed before and keeps it alive until the end of the test.
    std::unique_ptr<PathProvider> savedPaths =
        std::make_unique<FixedPathProvider>(dir.path() + QStringLiteral("/data"));
    std::swap(Platform::instance().pathsImpl, savedPaths);
    // The tag service is one instance for the whole program, so it is reset once the new paths are
    // in place and before the app starts using it.
    TagService::instance().resetForTest();
    // Held by pointer so that the app can be destroyed by hand at the end, before the services and
    // paths it runs on are put back.
    auto app = std::make_unique<RunningApp>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window));
    app->window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->window));
    ASSERT_TRUE(app->waitForMain());
    const auto item = [&](const QString& name) { return app->shown(name); };
    const auto click = [&](const QString& name) { return app->click(name); };
    // Declared outside the lambda so that the successful poll leaves its pointer for the steps
    // below. Rounds in which the screen is missing set it back to null.
    LibraryScreenState* library = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* screen = item(QStringLiteral("libraryScreen"));
        library = screen
                      ? qobject_cast<LibraryScreenState*>(screen->property("libraryState").value<QObject*>())
                      : nullptr;
        return library && !library->loading();
    }));
    // A loaded library does not mean that the tags have been read, so the tag service is waited
    // for separately.
    ASSERT_TRUE(spinUntil([&] { return !TagService::instance().busy(); }));

    // The folder keeps its directory's name; its rows show the tags, by title once read.
    ASSERT_EQ(library->folderNames(), QStringList{QStringLiteral("rips-2019")});
    library->openFolder(QStringLiteral("rips-2019"));
    ASSERT_EQ(library->openFolderName(), QStringLiteral("rips-2019"));
    // The rows are looked up afresh in each round, and the titles may come in either order. A
    // missing row adds an empty title, which matches neither name, so the wait goes on.
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* first = item(QStringLiteral("songRow_0"));
        QQuickItem* second = item(QStringLiteral("songRow_1"));
        const QStringList titles{shownText(first, "title"), shownText(second, "title")};
        return titles.contains(QStringLiteral("Harbour Lights")) &&
               titles.contains(QStringLiteral("Anchor Song"));
    }));
    // Both files carry this artist, so the check holds whichever song is in the first row.
    EXPECT_EQ(shownText(item(QStringLiteral("songRow_0")), "artist"), QStringLiteral("The Quays"));

    // The albums tab and the album page: named by the tag, the artist from the tags.
    ASSERT_TRUE(click(QStringLiteral("libraryTab_albums")));
    AlbumsScreenState* albums = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* screen = item(QStringLiteral("albumsScreen"));
        albums = screen ? qobject_cast<AlbumsScreenState*>(screen->property("albumsState").value<QObject*>())
                        : nullptr;
        // Two files with the same album tag must end up as one album. The size is part of the
        // wait, so a list that is still empty is polled again instead of failing.
        return albums && !albums->loading() && albums->albums().size() == 1;
    }));
    EXPECT_EQ(albums->albums().first().name, QStringLiteral("Tidewater"));
    ASSERT_TRUE(click(QStringLiteral("albumRow_0")));
    QQuickItem* title = nullptr;
    // The assignment inside the condition keeps the item that ended the wait for the check below.
    ASSERT_TRUE(spinUntil([&] { return (title = item(QStringLiteral("albumDetailTitle"))) != nullptr; }));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Tidewater"));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (row = item(QStringLiteral("albumSongRow_0"))) != nullptr; }));
    // The album lists "Anchor Song" first although its file is 02.flac. The index given to playAt
    // further down relies on this order.
    EXPECT_EQ(row->property("title").toString(), QStringLiteral("Anchor Song"));
    EXPECT_EQ(row->property("artist").toString(), QStringLiteral("The Quays"));

    // Playing the song with the embedded cover shows it in the mini player.
    auto* detail = qobject_cast<AlbumDetailScreenState*>(
        item(QStringLiteral("albumDetailScreen"))->property("detailState").value<QObject*>());
    ASSERT_NE(detail, nullptr);
    // The change to the album page has to be over before playback starts.
    ASSERT_TRUE(app->routesIdle());
    // Index 1 is the second row, "Harbour Lights", the one file made with a picture.
    detail->playAt(1);
    ASSERT_TRUE(spinUntil([&] {
        const auto current = PlayerService::instance().currentSong();
        return current && current->title == QStringLiteral("Harbour Lights");
    }));
    QQuickItem* artwork = nullptr;
    // EXPECT, not ASSERT: a missing cover is reported and the test still goes on to the clean-up
    // below.
    EXPECT_TRUE(spinUntil([&] {
        artwork = item(QStringLiteral("miniPlayerArtwork"));
        return artwork && artwork->property("showingPicture").toBool();
    })) << "no cover in the mini player";

    // The order matters: the app goes first, while the test's paths are still installed, then the
    // tag service is reset, and last the earlier provider returns.
    app.reset();
    TagService::instance().resetForTest();
    std::swap(Platform::instance().pathsImpl, savedPaths);
}

// A file named on the command line, outside the music folders: once its tags are read, the player
// screen shows them and the lyrics lookup asks for them, not for the file name.
TEST(TagsUi, commandLineSongShowsItsTagsOnThePlayerAndInTheLyricsLookup) {
    QTemporaryDir dir;
    const MusicHome home({}, std::chrono::milliseconds(100));
    const QString file = dir.filePath(QStringLiteral("lantern.mp3"));
    tagged_files::make(file, {QStringLiteral("Lantern Weather"), QStringLiteral("Eco Tester"), {}, {}, {}});

    LoopbackServer lyrics;
    // The server calls the handler on a thread of its own while the test reads the list on the
    // main thread, so both sides take this mutex around lookups.
    QMutex asked;
    QStringList lookups;
    // Records each request as "title / artist" and then answers that the track is unknown. The
    // lock covers the append alone, not the writing of the answer.
    lyrics.http().Get("/api/get", [&](const httplib::Request& req, httplib::Response& res) {
        {
            QMutexLocker lock(&asked);
            lookups << QString::fromStdString(req.get_param_value("track_name") + " / " +
                                              req.get_param_value("artist_name"));
        }
        res.status = 404;
        res.set_content(R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})",
                        "application/json");
    });
    lyrics.start();
    AppSettings::instance().setOverride(QStringLiteral("lrclib_base_url"), lyrics.baseUrl());

    std::unique_ptr<PathProvider> savedPaths =
        std::make_unique<FixedPathProvider>(dir.path() + QStringLiteral("/data"));
    std::swap(Platform::instance().pathsImpl, savedPaths);
    TagService::instance().resetForTest();
    {
        // The inner block ends the app's life before the override, the tag service and the paths
        // are changed back.
        RunningApp app({.arguments = {file}});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
        ASSERT_TRUE(app.waitForMain());
        // Waits for the title as well as the path, because the song can be current before its tags
        // are read. Opening the lyrics earlier could send a lookup without them.
        ASSERT_TRUE(app.waitFor([&] {
            const auto current = PlayerService::instance().currentSong();
            return current && current->data == file && current->title == QStringLiteral("Lantern Weather");
        }));

        ASSERT_TRUE(app.click(QStringLiteral("miniPlayerInfo")));
        ASSERT_TRUE(
            app.waitFor([&] { return app.shown(QStringLiteral("playerScreen")) && app.routesSettled(); }));
        EXPECT_EQ(app.text(QStringLiteral("playerSongTitle")), QStringLiteral("Lantern Weather"));
        EXPECT_EQ(app.text(QStringLiteral("playerSongArtist")), QStringLiteral("Eco Tester"));
        EXPECT_EQ(app.text(QStringLiteral("miniPlayerTitle")), QStringLiteral("Lantern Weather"));

        ASSERT_TRUE(app.click(QStringLiteral("lyricsButton")));
        // The lock is taken anew in each round and released on return, so the handler can add its
        // entry between two polls.
        ASSERT_TRUE(app.waitFor([&] {
            QMutexLocker lock(&asked);
            return !lookups.isEmpty();
        }));
        QMutexLocker lock(&asked);
        // The whole list is compared: an extra lookup, such as an earlier one by the file name
        // "lantern", fails the test just as a wrong one does.
        EXPECT_EQ(lookups, QStringList{QStringLiteral("Lantern Weather / Eco Tester")});
    }
    AppSettings::instance().setOverride(QStringLiteral("lrclib_base_url"), QString());
    TagService::instance().resetForTest();
    std::swap(Platform::instance().pathsImpl, savedPaths);
}
