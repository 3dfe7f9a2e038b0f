// SPDX-License-Identifier: GPL-3.0-or-later
// Playlist files from the playlists page as a user meets them: an import from a playlist folder beside
// the music folder (with a file name that is not UTF-8 and entries that must be refused, and why), a
// tap on an entry whose file is gone, and an export that asks before it replaces a file.
#include "screens/playlist_detail_screen_state.h"
#include "screens/playlists_screen_state.h"

#include "audio_test_helpers.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/playlist_service.h"
#include "support/fake_file_picker.h"
#include "support/fresh_state.h"
#include "widgets/snack_bar_service.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

// The fixture gives each test a temporary home folder holding Music/Studio and Playlists, a fake
// file picker, and an English user interface. The tests call the screen states as the pages would,
// then read the outcome back from the playlist service, the written files and the collected snack
// bar texts.
class PlaylistFilesScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        home = _tmp.path() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Music/Studio")));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Playlists")));
        // HOME is kept for TearDown and replaced before the services below are set up. The import
        // test depends on this, because "outside your home folder" is judged against the temporary
        // folder.
        _savedHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        auto fake = std::make_unique<FakeFilePicker>();
        // The raw pointer is taken before the move, since the platform object owns the picker
        // afterwards.
        picker = fake.get();
        Platform::instance().filePickerImpl = std::move(fake);
        test_util::freshState();
        Localization::instance().init();
        Localization::instance().setLocale(QStringLiteral("en"));
        run(PlaylistService::instance().loadPlaylists());
        // A second attach throws, so when several tests share one process the first handler stays
        // in use.
        if (!PlayerService::instance().isAttached())
            run(PlayerService::instance().attachHandler(new KorvaneAudioHandler()));
        tone = Tones::instance().get(QStringLiteral("wav"), 30000);
        // Cleared before the connection is made, so a message left from earlier is not recorded as
        // one of this test's.
        SnackBarService::instance().clear();
        QObject::connect(&SnackBarService::instance(), &SnackBarService::currentChanged, &_context, [this] {
            if (SnackBarService::instance().active()) {
                // The text is stored before dismiss, because dismissing can bring up the next
                // message and enter this handler again.
                snacks << SnackBarService::instance().text();
                SnackBarService::instance().dismiss(); // the next one shows at once
            }
        });
    }
    void TearDown() override {
        // This also runs after a failed assertion has ended a test early, so a song may still be
        // playing here.
        if (PlayerService::instance().currentSong())
            run(PlayerService::instance().stop());
        SnackBarService::instance().clear();
        qputenv("HOME", _savedHome);
    }

    /// A playable file at the bytes @p relative under the home folder; its path as the program holds it.
    QString song(const QByteArray& relative) {
        // The path is joined as bytes because the name may not be valid UTF-8. The file is only a
        // link to the shared tone, so nothing is copied.
        const QByteArray path = native_path::encode(home) + '/' + relative;
        EXPECT_EQ(::symlink(native_path::encode(tone).constData(), path.constData()), 0) << path.constData();
        return native_path::decode(path);
    }
    void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // A failed ASSERT leaves only this helper, not the calling test. On success the destructor
        // closes the file, so the bytes are written out before the caller goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        // A missing file reads as empty, which lets the export test poll a path before anything
        // has been written there.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns a copy of the first playlist with that name, so the result stays valid when the
    // service's list changes later.
    static std::optional<Playlist> named(const QString& name) {
        for (const Playlist& p : PlaylistService::instance().playlists())
            if (p.name == name)
                return p;
        return std::nullopt;
    }

    QString home;
    QString tone;
    FakeFilePicker* picker = nullptr;
    QStringList snacks;

private:
    QTemporaryDir _tmp;
    QByteArray _savedHome;
    // Receiver of the snack bar connection. As the last member it is destroyed first, which cuts
    // the connection before the list it fills goes away.
    QObject _context;
};

} // namespace

TEST_F(PlaylistFilesScreensTest, importFollowsTheHomeFolderMatchesBytesAndSaysWhyEntriesWereLeftOut) {
    const QString blue = song("Music/Studio/Blue Hour.wav");
    // The two E9 bytes are Latin-1 letters and form no valid UTF-8, so this song can be matched
    // only if the bytes of its name survive the scan and the import.
    const QString relay = song("Music/Studio/03 - Relay \xE9t\xE9 (latin1).wav");
    const QList<Song> library = run(LocalMusicService().fetchLocalSongs());
    ASSERT_EQ(library.size(), 2);
    auto idOf = [&](const QString& path) {
        for (const Song& s : library)
            if (s.data == path)
                return s.id;
        return int64_t(0);
    };

    // Entries are relative to the Playlists folder: one step up is the home, so the first stays
    // inside and the second climbs out of it. That one has an audio name, so only its place is
    // wrong; /etc/hosts brings in the second reason.
    write(home + QStringLiteral("/Playlists/mix.m3u"),
          "#EXTM3U\n../Music/Studio/Blue Hour.wav\n../../../../etc/secret.mp3\n/etc/hosts\n");
    // Here %E9 stands for one raw byte, which must not be read as UTF-8. Gone.wav is never
    // created.
    write(home + QStringLiteral("/Playlists/old.xspf"),
          R"(<?xml version="1.0" encoding="UTF-8"?>
<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>
<track><location>../Music/Studio/03%20-%20Relay%20%E9t%E9%20(latin1).wav</location></track>
<track><location>../Music/Studio/Gone.wav</location><title>Gone</title></track>
</trackList></playlist>)");
    PlaylistsScreenState screen;
    run(screen.importFiles(
        {home + QStringLiteral("/Playlists/mix.m3u"), home + QStringLiteral("/Playlists/old.xspf")}));

    const auto mix = named(QStringLiteral("mix"));
    ASSERT_TRUE(mix);
    ASSERT_EQ(mix->songs.size(), 1);
    EXPECT_EQ(mix->songs[0].id, idOf(blue)) << "followed out of the playlist folder, inside the home";
    const auto old = named(QStringLiteral("old"));
    ASSERT_TRUE(old);
    // Both entries stay, since a missing file inside the home folder is no reason to leave an
    // entry out.
    ASSERT_EQ(old->songs.size(), 2);
    EXPECT_EQ(old->songs[0].id, idOf(relay)) << "the library's song, by the bytes of its name";
    EXPECT_FALSE(old->songs[0].title.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(snacks,
              (QStringList{QStringLiteral("Imported mix with 1 song; 2 entries were left out: outside "
                                          "your home folder, not an audio file"),
                           QStringLiteral("Imported old with 2 songs")}));

    // The entry whose file is gone: tapped, it says so and plays nothing; the next row plays.
    snacks.clear();
    PlaylistDetailScreenState detail;
    detail.setPlaylistId(old->id);
    detail.playAt(1);
    // Checked without waiting, so the message has to appear during playAt itself.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Could not play Gone: file not found")});
    EXPECT_FALSE(PlayerService::instance().currentSong()) << "nothing was handed to the player";
    detail.playAt(0);
    ASSERT_TRUE(spinUntil([] { return PlayerService::instance().player()->playing(); }));
    EXPECT_EQ(PlayerService::instance().currentSong()->id, idOf(relay));
}

TEST_F(PlaylistFilesScreensTest, exportAsksForAFileNameAndBeforeReplacingOne) {
    const QString id = run(PlaylistService::instance().createPlaylist(
        QStringLiteral("Road trip"), {LocalMusicService::_songFromFile(song("Music/Studio/Blue Hour.wav"))}));
    PlaylistsScreenState screen;
    QSignalSpy asked(&screen, &PlaylistsScreenState::replaceRequested);

    // A new file is written at once, under the name the user gave.
    const QString fresh = home + QStringLiteral("/Playlists/Summer.m3u8");
    picker->savePath = fresh;
    screen.exportPlaylist(id);
    // The file is polled because the export may finish after exportPlaylist returns.
    ASSERT_TRUE(spinUntil([&] { return read(fresh).startsWith("#EXTM3U\n"); }));
    EXPECT_EQ(picker->lastSuggestedName, QStringLiteral("Road trip.m3u8"));
    EXPECT_EQ(picker->lastFilterName, QStringLiteral("Playlists"));
    EXPECT_EQ(asked.count(), 0);

    // An existing file is kept until the user agrees to replace it.
    const QString existing = home + QStringLiteral("/Playlists/Keep me.m3u8");
    write(existing, "mine");
    picker->savePath = existing;
    screen.exportPlaylist(id);
    ASSERT_TRUE(spinUntil([&] { return asked.count() == 1; }));
    // Taking the request out empties the spy, so the next question is counted from one again. The
    // question carries the bare file name without its folder.
    EXPECT_EQ(asked.takeFirst().value(0).toString(), QStringLiteral("Keep me.m3u8"));
    screen.answerReplace(false);
    EXPECT_EQ(read(existing), QByteArray("mine"));
    // The refusal ended that export, so a new one has to ask again rather than remember the
    // answer.
    screen.exportPlaylist(id);
    ASSERT_TRUE(spinUntil([&] { return asked.count() == 1; }));
    EXPECT_EQ(read(existing), QByteArray("mine"));
    screen.answerReplace(true);
    // The old content "mine" does not start with this header, so the wait ends only after the file
    // was really replaced.
    ASSERT_TRUE(spinUntil([&] { return read(existing).startsWith("#EXTM3U\n"); }));
    EXPECT_TRUE(snacks.contains(QStringLiteral("Playlist saved to ") + existing));

    // The import dialog offers playlists by that name.
    picker->files = std::nullopt;
    screen.importPlaylists();
    ASSERT_TRUE(spinUntil([&] { return picker->lastExtensions.contains(QStringLiteral("xspf")); }));
    EXPECT_EQ(picker->lastFilterName, QStringLiteral("Playlists"));
}
