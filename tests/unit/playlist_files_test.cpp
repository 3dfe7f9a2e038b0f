// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/native_path.h"
#include "services/local_music_service.h"
#include "services/playlist_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

/// The library the imports match against: two files under /music.
QList<Song> library() {
    return {LocalMusicService::_songFromFile(QStringLiteral("/music/Studio/Blue Hour.mp3")),
            LocalMusicService::_songFromFile(QStringLiteral("/music/Live/Encore.flac"))};
}

QStringList describe(const QList<Song>& songs) {
    QStringList out;
    for (const Song& s : songs)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(s.sourceKind == SongSourceKind::local ? QStringLiteral("local")
                                                              : QStringLiteral("web"),
                        s.data, s.title)
                   .arg(s.duration);
    return out;
}

struct ImportCase {
    const char* name; ///< the file's name: its extension picks the format
    QByteArray content;
    QStringList expected; ///< describe() of the songs
    int skipped;
    QList<ImportRefusal> reasons;
};

class PlaylistImportTable : public ::testing::TestWithParam<ImportCase> {};

} // namespace

TEST_P(PlaylistImportTable, readsWhatItCanAndCountsTheRest) {
    const ImportCase& c = GetParam();
    const PlaylistImport result = PlaylistFiles::parse(
        c.content, QStringLiteral("/music/lists/") + QString::fromUtf8(c.name), library());
    EXPECT_EQ(describe(result.songs), c.expected);
    EXPECT_EQ(result.skipped, c.skipped);
    EXPECT_EQ(result.reasons, c.reasons);
    EXPECT_EQ(result.name, QFileInfo(QString::fromUtf8(c.name)).completeBaseName());
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlaylistImportTable,
    ::testing::Values(
        // Library songs come back as the library's records; unknown paths play from their path with the
        // #EXTINF title; web addresses are station-like.
        ImportCase{"mix.m3u8",
                   "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:245,Unknown - Blue Hour\r\n/music/Studio/Blue Hour.mp3\r\n"
                   "#EXTINF:-1,Night Owl - Late Show\r\n/elsewhere/late show.ogg\r\n"
                   "#EXTINF:-1,Jazz FM\r\nhttps://streams.example/jazz.mp3\r\n",
                   {"local|/music/Studio/Blue Hour.mp3|Blue Hour|0",
                    "local|/elsewhere/late show.ogg|Late Show|0",
                    "web|https://streams.example/jazz.mp3|Jazz FM|0"},
                   0,
                   {}},
        // Relative entries resolve against the playlist's folder; climbing out of it (and of the home
        // folder, which /music is not) is refused.
        ImportCase{"relative.m3u",
                   "../Studio/Blue Hour.mp3\nsub/Track.mp3\n../../../etc/passwd.mp3\n",
                   {"local|/music/lists/sub/Track.mp3|Track|0"},
                   2,
                   {ImportRefusal::outsideHome}},
        // file: addresses on this machine are paths; other hosts and other schemes are not.
        ImportCase{"uris.m3u",
                   "file:///music/Live/Encore.flac\nfile://server/share/a.mp3\nsmb://nas/b.mp3\n"
                   "javascript:alert(1)\nhttp://\n",
                   {"local|/music/Live/Encore.flac|Encore|0"},
                   4,
                   {ImportRefusal::address}},
        // Lines in Latin-1 are read as Latin-1.
        ImportCase{"latin1.m3u",
                   "#EXTINF:180,Beyonc\xE9 - Caf\xE9\n/m\xFAsica/caf\xE9.mp3\n",
                   {QString::fromUtf8("local|/música/café.mp3|Café|180000")},
                   0,
                   {}},
        // Binary garbage: nothing readable, nothing crashes.
        ImportCase{"garbage.m3u",
                   QByteArray("\x00\x01\xFF\xFE/a\x00"
                              "b.mp3\n\x7F\x80\x81\n",
                              17),
                   {},
                   2,
                   {ImportRefusal::unreadable}},
        // Not audio files.
        ImportCase{"notaudio.m3u", "/etc/passwd\n/music/cover.jpg\n", {}, 2, {ImportRefusal::notAudio}},
        ImportCase{
            "radio.pls",
            "[playlist]\nFile2=https://b.example/stream\nTitle2=Second\nFile1=/music/Live/Encore.flac\n"
            "Title1=Live - Encore\nLength1=301\nNumberOfEntries=2\nVersion=2\n",
            {"local|/music/Live/Encore.flac|Encore|0", "web|https://b.example/stream|Second|0"},
            0,
            {}},
        ImportCase{"list.xspf",
                   R"(<?xml version="1.0" encoding="UTF-8"?>
<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>
<track><location>file:///music/Studio/Blue%20Hour.mp3</location><title>Blue Hour</title></track>
<track><location>sub/Caf%C3%A9.ogg</location><title>Café</title><creator>Duo</creator><duration>1500</duration></track>
<track><location>../../up.mp3</location></track>
<track><title>no location</title></track>
</trackList></playlist>)",
                   {"local|/music/Studio/Blue Hour.mp3|Blue Hour|0",
                    QString::fromUtf8("local|/music/lists/sub/Café.ogg|Café|1500")},
                   2,
                   {ImportRefusal::outsideHome, ImportRefusal::unreadable}},
        // A document that is not XML counts as one entry left out.
        ImportCase{"broken.xspf", "<playlist><trackList><track>", {}, 1, {ImportRefusal::unreadable}},
        ImportCase{"entity.xspf",
                   R"(<?xml version="1.0"?><!DOCTYPE p [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<playlist><trackList><track><location>&x;</location></track></trackList></playlist>)",
                   {},
                   1,
                   {ImportRefusal::notAudio}}),
    [](const auto& test) {
        return QFileInfo(QString::fromUtf8(test.param.name)).completeBaseName().toStdString();
    });

// A file of 100,000 lines keeps at most the entry limit and counts every other line as left out.
TEST(PlaylistImport, hugeFileStopsAtTheEntryLimit) {
    QByteArray content;
    for (int i = 0; i < 100000; ++i)
        content += "/music/many/song" + QByteArray::number(i) + ".mp3\n";
    const PlaylistImport result = PlaylistFiles::parse(content, QStringLiteral("/music/many.m3u"), {});
    EXPECT_EQ(result.songs.size(), PlaylistFiles::kMaxEntries);
    EXPECT_EQ(result.skipped, 100000 - PlaylistFiles::kMaxEntries);
    EXPECT_EQ(result.reasons, QList<ImportRefusal>{ImportRefusal::tooMany});
}

// Percent-escapes and raw lines stand for the bytes of a file's name, which need not be UTF-8: such an
// entry finds the library's song (whose path the scanner kept byte for byte), not a look-alike made of
// replacement characters.
TEST(PlaylistImport, fileNamesThatAreNotUtf8AreMatchedByTheirBytes) {
    const QString relay =
        native_path::decode(QByteArrayView("/home/asha/Music/03 - Relay \xE9t\xE9 (latin1).mp3"));
    QList<Song> songs = library();
    songs << LocalMusicService::_songFromFile(relay);
    const QString home = QStringLiteral("/home/asha");
    const PlaylistImport xspf = PlaylistFiles::parse(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>
<track><location>file:///home/asha/Music/03%20-%20Relay%20%E9t%E9%20(latin1).mp3</location></track>
<track><location>../Music/03%20-%20Relay%20%E9t%E9%20(latin1).mp3</location></track>
<track><location>file:///home/asha/Music/a%00b.mp3</location></track>
</trackList></playlist>)",
        QStringLiteral("/home/asha/Playlists/old.xspf"), songs, home);
    ASSERT_EQ(xspf.songs.size(), 2);
    for (const Song& song : xspf.songs) {
        EXPECT_EQ(song.id, songs.last().id);
        EXPECT_EQ(native_path::encode(song.data),
                  QByteArray("/home/asha/Music/03 - Relay \xE9t\xE9 (latin1).mp3"));
        EXPECT_FALSE(song.title.contains(QChar::ReplacementCharacter));
    }
    EXPECT_EQ(xspf.reasons, QList<ImportRefusal>{ImportRefusal::unreadable}) << "an escaped NUL is no name";

    // An M3U line in those bytes: the library's file, not a Latin-1 reading of its name.
    const PlaylistImport m3u =
        PlaylistFiles::parse("#EXTM3U\n../Music/03 - Relay \xE9t\xE9 (latin1).mp3\n",
                             QStringLiteral("/home/asha/Playlists/old.m3u"), songs, home);
    ASSERT_EQ(m3u.songs.size(), 1);
    EXPECT_EQ(m3u.songs[0].id, songs.last().id);
}

// A playlist folder beside the music folder: entries may climb out of the playlist's folder as long as
// they stay inside the home folder, and the reason is given for those that do not.
TEST(PlaylistImport, relativeEntriesMayReachAnywhereInsideTheHomeFolder) {
    const PlaylistImport result = PlaylistFiles::parse(
        "../Music/Studio/Blue Hour.mp3\n../../asha/Music/Live/Encore.flac\n../../bob/Music/b.mp3\n"
        "../../../etc/c.mp3\n../Music/notes.txt\n",
        QStringLiteral("/home/asha/Playlists/mix.m3u"), {}, QStringLiteral("/home/asha"));
    EXPECT_EQ(describe(result.songs), (QStringList{"local|/home/asha/Music/Studio/Blue Hour.mp3|Blue Hour|0",
                                                   "local|/home/asha/Music/Live/Encore.flac|Encore|0"}));
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(result.reasons, (QList<ImportRefusal>{ImportRefusal::outsideHome, ImportRefusal::notAudio}));
}

// Export writes extended M3U; importing the written file gives the same playlist back.
TEST(PlaylistExport, roundTripGivesTheSamePlaylist) {
    const QString station = QStringLiteral("https://streams.example/jazz.mp3");
    const Playlist playlist(QStringLiteral("1700000000000"), QStringLiteral("Mix: A/B"),
                            {library()[1], library()[0],
                             Song{.id = Song::remoteIdFor(QStringLiteral("radio:") + station),
                                  .title = QStringLiteral("Jazz FM"),
                                  .artist = QStringLiteral("Radio Co"),
                                  .data = station,
                                  .uri = station,
                                  .sourceKind = SongSourceKind::radio},
                             library()[1]});
    const QByteArray text = PlaylistFiles::exportM3u8(playlist);
    EXPECT_TRUE(text.startsWith("#EXTM3U\n#EXTINF:-1,<unknown> - Encore\n/music/Live/Encore.flac\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("#EXTINF:-1,Radio Co - Jazz FM\nhttps://streams.example/jazz.mp3\n"));

    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(PlaylistFiles::exportFileName(playlist.name));
    EXPECT_TRUE(file.endsWith(QStringLiteral("Mix_ A_B.m3u8")));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    const PlaylistImport back = PlaylistFiles::importFile(file, library());
    EXPECT_EQ(back.skipped, 0);
    ASSERT_EQ(back.songs.size(), playlist.songs.size());
    for (qsizetype i = 0; i < playlist.songs.size(); ++i)
        EXPECT_EQ(back.songs[i].toJson(), playlist.songs[i].toJson()) << i;
}
