// SPDX-License-Identifier: GPL-3.0-or-later
// What the user hands the player from outside, in the running app: folders and playlist files on the
// command line, from a second start and dropped on the window; files that it cannot open are said.
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/preferences_store.h"
#include "screens/open_requests.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/playlist_service.h"
#include "support/audio_files.h"
#include "support/running_app.h"
#include "support/test_util.h"
#include "widgets/snack_bar_service.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::run;

namespace {

/// A folder outside the library with an album of two songs, a playlist file naming one song, and a
/// text file.
struct Outside {
    Outside() {
        album = dir.filePath(QStringLiteral("Road Trip"));
        QDir().mkpath(album);
        // Titles sort the other way round from the paths: a folder plays in the order of its files.
        test_audio::makeTone(album + QStringLiteral("/01 Zebra Crossing.wav"), QStringLiteral("wavenc"),
                             20000);
        test_audio::makeTone(album + QStringLiteral("/02 Avenue.wav"), QStringLiteral("wavenc"), 20000);
        loose = dir.filePath(QStringLiteral("Loose Song.wav"));
        test_audio::makeTone(loose, QStringLiteral("wavenc"), 20000);
        playlist = dir.filePath(QStringLiteral("Evening Mix.m3u8"));
        QFile m3u(playlist);
        m3u.open(QIODevice::WriteOnly);
        m3u.write("#EXTM3U\n#EXTINF:20,Someone - Loose Song\nLoose Song.wav\n");
        m3u.close();
        notes = dir.filePath(QStringLiteral("notes.txt"));
        QFile text(notes);
        text.open(QIODevice::WriteOnly);
        text.write("not music");
    }
    QTemporaryDir dir;
    QString album, loose, playlist, notes;
};

QString playingPath() {
    const auto song = PlayerService::instance().currentSong();
    return song && PlayerService::instance().playing() ? song->data : QString();
}

bool hasPlaylist(const QString& name, int songs) {
    for (const Playlist& p : PlaylistService::instance().playlists())
        if (p.name == name && p.songs.size() == songs)
            return true;
    return false;
}

QStringList storedFolders() {
    return Platform::instance().preferences().getStringList(pref_keys::musicFolders).value_or(QStringList());
}

/// Drags @p urls over the window and drops them; answers whether the window took the drag.
bool drop(QQuickWindow* window, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
    return dropped.isAccepted();
}

} // namespace

TEST(OpenRequestsSort, eachPathGoesToItsKind) {
    Outside outside;
    const OpenRequests::Sorted sorted = OpenRequests::sort(
        {outside.loose, QUrl::fromLocalFile(outside.album).toString(), outside.playlist, outside.notes,
         QStringLiteral("/nowhere/Song.FLAC"), QStringLiteral("/nowhere/list.PLS"),
         QStringLiteral("/nowhere/x.xspf"), QStringLiteral("  ")});
    EXPECT_EQ(sorted.audio, (QStringList{outside.loose, QStringLiteral("/nowhere/Song.FLAC")}));
    EXPECT_EQ(sorted.folders, QStringList{outside.album});
    EXPECT_EQ(sorted.playlists, (QStringList{outside.playlist, QStringLiteral("/nowhere/list.PLS"),
                                             QStringLiteral("/nowhere/x.xspf")}));
    EXPECT_EQ(sorted.unsupported, QStringList{outside.notes});
}

// A folder on the command line joins the library folders (the stored ones kept, in order) and plays
// from its first file; a playlist file is imported and plays.
TEST(OpenWithUi, aFolderOrAPlaylistOnTheCommandLinePlays) {
    {
        Outside outside;
        RunningApp app({.arguments = {outside.album},
                        .seed =
                            [](PreferencesStore& s) {
                                (void)s.setStringList(pref_keys::musicFolders,
                                                      {QStringLiteral("/already/there")});
                            },
                        .music = {QStringLiteral("Known.wav")}});
        ASSERT_TRUE(app.waitForMain());
        ASSERT_TRUE(app.waitFor([&] { return !playingPath().isEmpty(); }, 30s));
        EXPECT_EQ(playingPath(), outside.album + QStringLiteral("/01 Zebra Crossing.wav"));
        EXPECT_EQ(storedFolders(), (QStringList{QStringLiteral("/already/there"), outside.album}));
        EXPECT_EQ(PlayerService::instance().audioHandler()->songQueue().size(), 2);
        app.startup->openHandedOver({}, {}); // nothing more to open: no change
        run(PlayerService::instance().stop());
    }
    {
        Outside outside;
        RunningApp app({.arguments = {outside.playlist}, .music = {QStringLiteral("Known.wav")}});
        ASSERT_TRUE(app.waitForMain());
        ASSERT_TRUE(app.waitFor([&] { return !playingPath().isEmpty(); }, 30s));
        EXPECT_EQ(playingPath(), outside.loose);
        EXPECT_TRUE(hasPlaylist(QStringLiteral("Evening Mix"), 1));
        run(PlayerService::instance().stop());
    }
}

// Dropped on the window: a folder plays (and joins the library), a playlist is imported and plays,
// a text file is refused at the door and said when it comes with others; a second start's folder
// takes the same way.
TEST(OpenWithUi, dropsAndSecondStartsOpenWhatTheyBring) {
    Outside outside;
    RunningApp app({.music = {QStringLiteral("Known.wav")}});
    ASSERT_TRUE(app.waitForMain());
    const int savedDuration = SnackBarService::instance().durationMs();
    SnackBarService::instance().setDurationMs(120000);

    EXPECT_FALSE(drop(app.window, {QUrl::fromLocalFile(outside.notes)}))
        << "nothing to open: the drag is refused";

    ASSERT_TRUE(drop(app.window, {QUrl::fromLocalFile(outside.playlist)}));
    ASSERT_TRUE(app.waitFor([&] { return playingPath() == outside.loose; }, 30s));
    EXPECT_TRUE(hasPlaylist(QStringLiteral("Evening Mix"), 1));
    SnackBarService::instance().clear(); // the import's message

    ASSERT_TRUE(drop(app.window, {QUrl::fromLocalFile(outside.album), QUrl::fromLocalFile(outside.notes)}));
    ASSERT_TRUE(app.waitFor(
        [&] { return playingPath() == outside.album + QStringLiteral("/01 Zebra Crossing.wav"); }, 30s));
    EXPECT_TRUE(storedFolders().contains(outside.album));
    const QString refused = Localization::instance().tr(
        QStringLiteral("open_unsupported"), {{QStringLiteral("name"), QStringLiteral("notes.txt")}});
    EXPECT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("snackBarText")) == refused; }));
    SnackBarService::instance().clear();

    // A second start hands over a file:// address (the desktop entry's %U) of the second song.
    app.startup->openHandedOver(
        {QUrl::fromLocalFile(outside.album + QStringLiteral("/02 Avenue.wav")).toString()}, {});
    ASSERT_TRUE(
        app.waitFor([&] { return playingPath() == outside.album + QStringLiteral("/02 Avenue.wav"); }, 30s));
    run(PlayerService::instance().stop());
    SnackBarService::instance().setDurationMs(savedDuration);
}
