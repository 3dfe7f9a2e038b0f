// SPDX-License-Identifier: GPL-3.0-or-later
// Tags, lengths, covers and lyrics read from real files of every accepted format, the tag cache, and
// files built to break the reader.
#include "platform/app_settings.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/local_music_service.h"
#include "services/lyrics_service.h"
#include "services/player_service.h"
#include "services/tag_reader.h"
#include "services/tag_service.h"
#include "support/audio_files.h"
#include "support/loopback_server.h"
#include "support/tagged_files.h"
#include "support/temp_tree.h"
#include "support/test_util.h"
#include "widgets/artwork_cache.h"
#include "widgets/lyrics_sheet_state.h"
#include "widgets/song_values.h"

#include <QFile>
#include <QImage>
#include <QMutex>
#include <QTemporaryDir>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using test_util::run;
using test_util::spinUntil;

namespace {

const char* const kFormats[] = {"mp3", "m4a", "aac", "wav", "flac", "ogg", "opus", "wma", "aiff", "aif"};

class TagFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        root = _tmp.path();
        music = root + QStringLiteral("/Music");
        _home = qgetenv("HOME");
        qunsetenv("USERPROFILE");
        qputenv("HOME", root.toUtf8());
        std::swap(Platform::instance().preferencesImpl, _savedPrefs);
        Platform::instance().preferencesImpl = std::make_unique<MemoryPreferencesStore>();
        std::swap(Platform::instance().pathsImpl, _savedPaths);
        Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(root + QStringLiteral("/data"));
        TagService::instance().resetForTest();
        ArtworkCache::instance().forgetIndex();
    }
    void TearDown() override {
        TagService::instance().resetForTest();
        ArtworkCache::instance().forgetIndex();
        std::swap(Platform::instance().preferencesImpl, _savedPrefs);
        std::swap(Platform::instance().pathsImpl, _savedPaths);
        qputenv("HOME", _home);
        temp_tree::removeAll(native_path::encode(root)); // QTemporaryDir cannot remove non-UTF-8 names
    }

    /// A full scan, then every tag it queued.
    QList<Song> scanAndSettle() {
        QList<Song> songs = run(LocalMusicService().fetchLocalSongs());
        EXPECT_TRUE(spinUntil([] { return !TagService::instance().busy(); }));
        return songs;
    }
    static const Song* byData(const QList<Song>& songs, const QString& path) {
        for (const Song& s : songs)
            if (s.data == path)
                return &s;
        return nullptr;
    }
    static void setMtime(const QString& path, time_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, native_path::encode(path).constData(), times, 0);
    }

    QString root;
    QString music;

private:
    QTemporaryDir _tmp;
    QByteArray _home;
    std::unique_ptr<PreferencesStore> _savedPrefs;
    std::unique_ptr<PathProvider> _savedPaths;
};

} // namespace

// Each format gives its title, artist, album and length, straight from the reader and on the songs of
// a scan, whose ids and album ids stay those the path gives.
TEST_F(TagFilesTest, everyFormatGivesItsTagsAndLengthToItsSong) {
    QStringList paths;
    for (const char* ext : kFormats) {
        const QString e = QString::fromLatin1(ext);
        const QString path = music + QStringLiteral("/Folder %1/track.%1").arg(e);
        ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/Folder ") + e)));
        ASSERT_NO_THROW(tagged_files::make(path, {QStringLiteral("Title ") + e,
                                                  QStringLiteral("Artist ") + e,
                                                  QStringLiteral("Album ") + e,
                                                  {},
                                                  {}}));
        paths << path;
    }
    for (const QString& path : paths) {
        const QString e = path.section(u'.', -1);
        const std::optional<AudioTags> tags = TagReader::read(path);
        ASSERT_TRUE(tags) << e.toStdString();
        EXPECT_EQ(tags->title, QStringLiteral("Title ") + e);
        EXPECT_EQ(tags->artist, QStringLiteral("Artist ") + e);
        EXPECT_EQ(tags->album, QStringLiteral("Album ") + e);
        // A half-second tone; encoders add a little padding.
        EXPECT_GT(tags->durationMs, 300) << e.toStdString();
        EXPECT_LT(tags->durationMs, 1500) << e.toStdString();
    }

    QList<Song> first = scanAndSettle();
    const QList<Song> songs = TagService::instance().applied(first);
    ASSERT_EQ(songs.size(), 10);
    for (const QString& path : paths) {
        const QString e = path.section(u'.', -1);
        const Song* song = byData(songs, path);
        ASSERT_TRUE(song) << e.toStdString();
        const Song plain = LocalMusicService::_songFromFile(path);
        EXPECT_EQ(song->title, QStringLiteral("Title ") + e);
        EXPECT_EQ(song->artist, QStringLiteral("Artist ") + e);
        EXPECT_EQ(song->album, QStringLiteral("Album ") + e);
        EXPECT_GT(song->duration, 300);
        EXPECT_EQ(song->id, plain.id);
        EXPECT_EQ(song->albumId, plain.albumId);
        EXPECT_EQ(song->folder, plain.folder);
    }
    // Albums stay one per directory, now named by their tags.
    const QList<Album> albums = LocalMusicService::_albumsFromSongs(songs);
    ASSERT_EQ(albums.size(), 10);
    EXPECT_EQ(albums.first().name, QStringLiteral("Album aac"));
    EXPECT_EQ(albums.first().artist, QStringLiteral("Artist aac"));
}

// Missing or blank tags keep the values the path gives; the album artist stands in for a missing artist.
TEST_F(TagFilesTest, missingTagsKeepThePathsValues) {
    const QString untagged = music + QStringLiteral("/Plain/untagged.wav");
    const QString blank = music + QStringLiteral("/Plain/blank title.flac");
    const QString albumArtistOnly = music + QStringLiteral("/Plain/album artist.ogg");
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/Plain"))));
    test_audio::makeTone(untagged, test_audio::encoderFor(QStringLiteral("wav")));
    tagged_files::make(blank, {QStringLiteral("   "), QStringLiteral("Someone"), {}, {}, {}});
    tagged_files::make(albumArtistOnly, {QStringLiteral("Song"), {}, {}, QStringLiteral("The Band"), {}});

    const QList<Song> songs = TagService::instance().applied(scanAndSettle());
    const Song* plain = byData(songs, untagged);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->title, QStringLiteral("untagged"));
    EXPECT_EQ(plain->artist, QStringLiteral("<unknown>"));
    EXPECT_EQ(plain->album, QStringLiteral("Plain"));
    const Song* titled = byData(songs, blank);
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->title, QStringLiteral("blank title"));
    EXPECT_EQ(titled->artist, QStringLiteral("Someone"));
    EXPECT_EQ(titled->album, QStringLiteral("Plain"));
    const Song* band = byData(songs, albumArtistOnly);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->artist, QStringLiteral("The Band"));
}

// A rescan of an unchanged library reads no file, also after a restart (the cache on disk); a changed
// file is read again and its song follows.
TEST_F(TagFilesTest, onlyNewOrChangedFilesAreRead) {
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/A"))));
    const QString a = music + QStringLiteral("/A/z.mp3"); // after b.flac by name, before it by title
    const QString b = music + QStringLiteral("/A/b.flac");
    tagged_files::make(a, {QStringLiteral("First"), QStringLiteral("X"), QStringLiteral("Al"), {}, {}});
    tagged_files::make(b, {QStringLiteral("Second"), QStringLiteral("Y"), QStringLiteral("Al"), {}, {}});
    setMtime(a, 1'600'000'000);

    const int before = TagReader::readCount();
    scanAndSettle();
    EXPECT_EQ(TagReader::readCount() - before, 2);

    scanAndSettle();
    EXPECT_EQ(TagReader::readCount() - before, 2) << "an unchanged rescan read files";

    // A new run: the tags come from the cache and are on the songs the scan returns.
    TagService::instance().resetForTest();
    const QList<Song> restarted = scanAndSettle();
    EXPECT_EQ(TagReader::readCount() - before, 2) << "a restart read unchanged files";
    ASSERT_TRUE(byData(restarted, a));
    EXPECT_EQ(byData(restarted, a)->title, QStringLiteral("First"));
    EXPECT_EQ(restarted.first().title, QStringLiteral("First")); // sorted by the tag titles

    // The same size, another time: read again.
    {
        TagLib::MPEG::File file(native_path::encode(a).constData(), false);
        file.ID3v2Tag(true)->setTitle("Fixed");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
    }
    setMtime(a, 1'600'000'100);
    const QList<Song> changed = TagService::instance().applied(scanAndSettle());
    EXPECT_EQ(TagReader::readCount() - before, 3);
    EXPECT_EQ(byData(changed, a)->title, QStringLiteral("Fixed"));
    EXPECT_EQ(byData(changed, b)->title, QStringLiteral("Second"));
}

// Covers: the embedded front cover, else a picture file beside the audio file (any letter case),
// stored at both sizes in the artwork cache.
TEST_F(TagFilesTest, coversComeFromTheFileOrItsFolder) {
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/Embedded"))));
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/Beside"))));
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/None"))));
    const QString embedded = music + QStringLiteral("/Embedded/e.mp3");
    const QString beside = music + QStringLiteral("/Beside/b.flac");
    const QString none = music + QStringLiteral("/None/n.ogg");
    tagged_files::make(embedded, {QStringLiteral("E"), {}, {}, {}, tagged_files::picture(Qt::red, 800, 600)});
    tagged_files::make(beside, {QStringLiteral("B"), {}, {}, {}, {}});
    tagged_files::make(none, {QStringLiteral("N"), {}, {}, {}, {}});
    QFile cover(music + QStringLiteral("/Beside/Cover.JPG"));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.write(tagged_files::picture(Qt::blue, 300, 300));
    cover.close();

    scanAndSettle();
    TagService& tags = TagService::instance();
    const auto small = tags.coverFile(LocalMusicService::_stableId(embedded), 90);
    const auto large = tags.coverFile(LocalMusicService::_stableId(embedded), 400);
    ASSERT_TRUE(small && large);
    EXPECT_TRUE(small->startsWith(ArtworkCache::cacheDirectory()));
    const QImage smallImage(*small), largeImage(*large);
    EXPECT_EQ(smallImage.size(), QSize(96, 72));
    EXPECT_EQ(largeImage.size(), QSize(512, 384));
    EXPECT_GT(largeImage.pixelColor(10, 10).red(), 200);

    const auto besideCover = tags.coverFile(LocalMusicService::_stableId(beside), 512);
    ASSERT_TRUE(besideCover);
    EXPECT_GT(QImage(*besideCover).pixelColor(5, 5).blue(), 200);
    EXPECT_FALSE(tags.coverFile(LocalMusicService::_stableId(none), 512));
    EXPECT_GT(ArtworkCache::instance().cachedBytes(), 0);
}

// The lyrics frames, for the lyrics view: unsynchronised text and synchronised lines in time order.
TEST_F(TagFilesTest, lyricsFramesAreRead) {
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music)));
    const QString path = music + QStringLiteral("/sung.mp3");
    tagged_files::make(path, {QStringLiteral("Sung"), {}, {}, {}, {}});
    {
        TagLib::MPEG::File file(native_path::encode(path).constData(), false);
        auto* plain = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        plain->setText(TagLib::String("first line\nsecond line", TagLib::String::UTF8));
        file.ID3v2Tag()->addFrame(plain);
        auto* synced = new TagLib::ID3v2::SynchronizedLyricsFrame(TagLib::String::UTF16);
        synced->setTimestampFormat(TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
        TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList lines;
        lines.append({2500, TagLib::String("second")}); // out of order: the reader sorts by time
        lines.append({1000, TagLib::String("first")});
        synced->setSynchedText(lines);
        file.ID3v2Tag()->addFrame(synced);
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
    }
    const TaggedLyrics lyrics = TagReader::readLyrics(path);
    EXPECT_EQ(lyrics.text, QStringLiteral("first line\nsecond line"));
    ASSERT_EQ(lyrics.synced.size(), 2);
    EXPECT_EQ(lyrics.synced[0].timeMs, 1000);
    EXPECT_EQ(lyrics.synced[0].text, QStringLiteral("first"));
    EXPECT_EQ(lyrics.synced[1].timeMs, 2500);
    EXPECT_TRUE(TagReader::readLyrics(music + QStringLiteral("/missing.mp3")).text.isEmpty());
    // The lyrics view takes the synced frame as LRC lines, in preference to the plain words.
    EXPECT_EQ(embeddedLyricsText(LocalMusicService::_songFromFile(path)),
              QStringLiteral("[00:01.00]first\n[00:02.50]second\n"));
}

// Files built to break a tag reader: no crash, no hang, no memory beyond the caps; each song keeps
// the values its path gives wherever its tags cannot be read.
TEST_F(TagFilesTest, hostileFilesAreSurvived) {
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/Hostile"))));
    const QString audioOnly = root + QStringLiteral("/plain.mp3");
    test_audio::makeTone(audioOnly, QStringLiteral("lamemp3enc"));
    const QByteArray audio = test_util::readFile(audioOnly);
    ASSERT_FALSE(audio.isEmpty());
    const auto tit2 = [](QByteArray encodedText) {
        return QPair<QByteArray, QByteArray>("TIT2", encodedText);
    };

    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> title; ///< none: the reader gives nothing
    };
    const QByteArray bigText(64 * 1024 * 1024, 'a');
    QByteArray hugePicture("\0image/jpeg\0\x03\0", 14);
    hugePicture += QByteArray(50 * 1024 * 1024, '\x42');
    const QList<Case> cases = {
        {"lying size.mp3",
         tagged_files::id3v2({tit2(QByteArray("\0Liar", 5))}, 0x0FFFFFFF) + audio.left(2000), std::nullopt},
        {"short lie.mp3", tagged_files::id3v2({tit2(QByteArray("\0Short", 6))}, 5000) + audio, std::nullopt},
        {"64 MB tag.mp3", tagged_files::id3v2({tit2(QByteArray(1, '\0') + bigText)}) + audio, std::nullopt},
        {"50 MB picture.mp3",
         tagged_files::id3v2({tit2(QByteArray("\0Big", 4)), {"APIC", hugePicture}}) + audio, std::nullopt},
        {"not a picture.mp3",
         tagged_files::id3v2({tit2(QByteArray("\0Odd", 4)),
                              {"APIC", QByteArray("\0image/jpeg\0\x03\0this is not a picture at all", 42)}}) +
             audio,
         QStringLiteral("Odd")},
        {"latin1.mp3", tagged_files::id3v2({tit2(QByteArray("\0Caf\xe9", 5))}) + audio,
         QStringLiteral("Café")},
        {"utf16.mp3", tagged_files::id3v2({tit2(QByteArray("\x01\xff\xfeH\0i\0", 7))}) + audio,
         QStringLiteral("Hi")},
        {"bad utf8.mp3", tagged_files::id3v2({tit2(QByteArray("\x03Ok\xff\xc3", 5))}) + audio, std::nullopt},
        {"truncated.mp3", (tagged_files::id3v2({tit2(QByteArray("\0Cut", 4))}) + audio).left(300),
         std::nullopt},
        {"empty.flac", QByteArray(), std::nullopt},
        {"garbage.m4a", QByteArray(4096, '\x7f'), std::nullopt},
    };
    for (const Case& c : cases) {
        const QString path = music + QStringLiteral("/Hostile/") + QString::fromLatin1(c.name);
        ASSERT_TRUE(temp_tree::makeFile(native_path::encode(path), c.bytes)) << c.name;
        const std::optional<AudioTags> tags = TagReader::read(path);
        if (c.title) {
            ASSERT_TRUE(tags) << c.name;
            EXPECT_EQ(tags->title, *c.title) << c.name;
            EXPECT_TRUE(tags->picture.isEmpty() || QImage::fromData(tags->picture).isNull()) << c.name;
        }
    }
    // A directory named like an audio file is neither a song nor readable.
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/Hostile/folder.mp3"))));
    EXPECT_FALSE(TagReader::read(music + QStringLiteral("/Hostile/folder.mp3")));

    const QList<Song> songs = TagService::instance().applied(scanAndSettle());
    EXPECT_EQ(songs.size(), cases.size());
    for (const Song& song : songs) {
        const Song plain = LocalMusicService::_songFromFile(song.data);
        EXPECT_EQ(song.id, plain.id);
        if (song.data.endsWith(QLatin1String("/64 MB tag.mp3")) ||
            song.data.endsWith(QLatin1String("/50 MB picture.mp3"))) {
            EXPECT_EQ(song.title, plain.title); // over the tag cap: the path's values
        }
    }
    // A picture that is not one gives no cover.
    EXPECT_FALSE(TagService::instance().coverFile(
        LocalMusicService::_stableId(music + QStringLiteral("/Hostile/not a picture.mp3")), 512));
}

// A picture far over the limit is never read into memory: TagLib steps over the block that holds it
// (the rest of the tag stays readable where the format keeps them apart), and Ogg comments that
// large are not read at all. Where the tag is found does not matter: TagLib finds an ID3v2 tag or
// an Ogg page after stray leading bytes too.
TEST_F(TagFilesTest, aHugeEmbeddedPictureIsSteppedOverUnread) {
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music)));
    QByteArray huge = tagged_files::picture(Qt::red, 8, 8);
    huge += QByteArray(40 * 1024 * 1024, '\x42');
    const QString plainMp3 = root + QStringLiteral("/plain.mp3");
    test_audio::makeTone(plainMp3, QStringLiteral("lamemp3enc"));
    const QString m4a = music + QStringLiteral("/cover.m4a");
    const QString ogg = music + QStringLiteral("/cover.ogg");
    tagged_files::make(m4a, {QStringLiteral("Kept"), QStringLiteral("A"), QStringLiteral("B"), {}, huge});
    tagged_files::make(ogg, {QStringLiteral("Kept"), QStringLiteral("A"), QStringLiteral("B"), {}, huge});
    QByteArray apic("\0image/jpeg\0\x03\0", 14);
    apic += huge;
    const QString strayId3 = music + QStringLiteral("/stray.mp3");
    const QString strayOgg = music + QStringLiteral("/stray.ogg");
    ASSERT_TRUE(
        temp_tree::makeFile(native_path::encode(strayId3),
                            "\xff" + tagged_files::id3v2({{"TIT2", QByteArray("\0Big", 4)}, {"APIC", apic}}) +
                                test_util::readFile(plainMp3)));
    ASSERT_TRUE(temp_tree::makeFile(native_path::encode(strayOgg), "\0" + test_util::readFile(ogg)));

    const struct {
        const char* name;
        QString path;
        std::optional<QString> title; ///< none: the file is not read
    } cases[] = {
        {"m4a cover atom", m4a, QStringLiteral("Kept")},
        {"ID3v2 tag after a stray byte", strayId3, QString()},
        {"Ogg comments", ogg, std::nullopt},
        {"Ogg after a stray byte", strayOgg, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AudioTags> tags = TagReader::read(c.path);
        EXPECT_LE(TagReader::lastBytesRead(), TagReader::maxReadBytes);
        ASSERT_EQ(tags.has_value(), c.title.has_value());
        if (!tags)
            continue;
        EXPECT_LT(TagReader::lastBytesRead(), 1024 * 1024) << "the picture was read";
        EXPECT_EQ(tags->title, *c.title);
        EXPECT_TRUE(tags->picture.isEmpty());
        EXPECT_GT(tags->durationMs, 0);
    }
}

// A file whose name is not valid UTF-8 is read by its exact bytes.
TEST_F(TagFilesTest, namesThatAreNotUtf8AreRead) {
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music)));
    const QString made = music + QStringLiteral("/made.ogg");
    tagged_files::make(made, {QStringLiteral("Bytes"), {}, {}, {}, {}});
    const QByteArray odd = native_path::encode(music) + "/caf\xe9.ogg";
    ASSERT_EQ(::rename(native_path::encode(made).constData(), odd.constData()), 0);
    const std::optional<AudioTags> tags = TagReader::read(native_path::decode(odd));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, QStringLiteral("Bytes"));
}

// A song queued before its tags were read: the queued song and the published media item (what the
// desktop's media controls show) take the tags and the cover when they arrive.
TEST_F(TagFilesTest, thePlayingSongFollowsItsTags) {
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/Now"))));
    const QString path = music + QStringLiteral("/Now/track01.mp3");
    tagged_files::make(path, {QStringLiteral("Real Title"),
                              QStringLiteral("Real Artist"),
                              QStringLiteral("Real Album"),
                              {},
                              tagged_files::picture(Qt::green, 200, 200)});
    KorvaneAudioHandler handler;
    ASSERT_NO_THROW(run(handler.setQueue({LocalMusicService::_songFromFile(path)}, 0)));
    ASSERT_TRUE(handler.mediaItem());
    EXPECT_EQ(handler.mediaItem()->title, QStringLiteral("track01"));
    EXPECT_FALSE(handler.mediaItem()->artUri);

    scanAndSettle();
    ASSERT_TRUE(spinUntil([&] { return handler.mediaItem()->title == QStringLiteral("Real Title"); }));
    EXPECT_EQ(handler.mediaItem()->artist, QStringLiteral("Real Artist • Tembro Player"));
    EXPECT_EQ(handler.mediaItem()->album, QStringLiteral("Real Album"));
    // The queued song itself carries them: every view and the lyrics lookup read it from there.
    EXPECT_EQ(handler.currentSongOrNull()->title, QStringLiteral("Real Title"));
    EXPECT_EQ(handler.currentSongOrNull()->artist, QStringLiteral("Real Artist"));
    EXPECT_GT(handler.mediaItem()->duration.value_or(std::chrono::milliseconds(0)).count(), 300);
    const auto cover = TagService::instance().coverFile(LocalMusicService::_stableId(path), 512);
    ASSERT_TRUE(cover);
    EXPECT_EQ(handler.mediaItem()->artUri, QUrl::fromLocalFile(*cover));
}

// The lyrics sheet opened on the playing file before its tags were read looks again once they arrive,
// with the tagged title and artist.
TEST_F(TagFilesTest, anOpenLyricsSheetLooksAgainWithTheTagsOnceRead) {
    LoopbackServer lyrics;
    QMutex guard;
    QStringList asked;
    lyrics.http().Get("/api/get", [&](const httplib::Request& req, httplib::Response& res) {
        QMutexLocker lock(&guard);
        asked << QString::fromStdString(req.get_param_value("track_name") + " / " +
                                        req.get_param_value("artist_name"));
        res.status = 404;
    });
    lyrics.start();
    AppSettings::instance().setOverride(QStringLiteral("lrclib_base_url"), lyrics.baseUrl());
    const auto lookups = [&] {
        QMutexLocker lock(&guard);
        return asked;
    };
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(root + QStringLiteral("/elsewhere"))));
    const QString path = root + QStringLiteral("/elsewhere/lantern.mp3");
    tagged_files::make(path, {QStringLiteral("Lantern Weather"), QStringLiteral("Eco Tester"), {}, {}, {}});
    PlayerService& player = PlayerService::instance();
    if (!player.isAttached())
        run(player.attachHandler(new KorvaneAudioHandler()));
    const Song song = LocalMusicService::_songFromFile(path);
    run(player.playSong(song));

    LyricsSheetState sheet;
    sheet.start(QVariant(SongValues::songToMap(song)));
    ASSERT_TRUE(spinUntil([&] { return !sheet.loading() && lookups().size() == 1; }));
    EXPECT_EQ(lookups().first(), QStringLiteral("lantern / <unknown>"));
    TagService::instance().requestTags({song});
    ASSERT_TRUE(spinUntil([&] { return !sheet.loading() && lookups().size() == 2; }));
    EXPECT_EQ(lookups().last(), QStringLiteral("Lantern Weather / Eco Tester"));
    EXPECT_EQ(sheet.songLine(), QStringLiteral("Lantern Weather — Eco Tester"));
    run(player.stop());
    AppSettings::instance().setOverride(QStringLiteral("lrclib_base_url"), QString());
}

// Tags that arrive while a scan runs (here: scans back to back, giving way at every chance, while the
// first read of three hundred files goes on) are on the songs that scan returns, exactly as if every
// known tag had been put on them at its end.
TEST_F(TagFilesTest, tagsArrivingDuringAScanAreOnTheSongsItReturns) {
    const QString dir = music + QStringLiteral("/Many");
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(dir)));
    const QString tagged = dir + QStringLiteral("/0 tagged.mp3");
    const QString blankTitle = dir + QStringLiteral("/0 blank.mp3");
    tagged_files::make(tagged,
                       {QStringLiteral("Tagged"), QStringLiteral("Someone"), QStringLiteral("Al"), {}, {}});
    tagged_files::make(blankTitle, {QStringLiteral(" "), {}, QStringLiteral("Al"), {}, {}});
    const auto contentOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray sources[] = {contentOf(tagged), contentOf(blankTitle)};
    ASSERT_FALSE(sources[0].isEmpty());
    for (int i = 1; i < 300; ++i)
        ASSERT_TRUE(temp_tree::makeFile(native_path::encode(dir + QStringLiteral("/%1 copy.mp3").arg(i)),
                                        sources[i % 2]));

    struct SliceGuard {
        int kept = LocalMusicService::scanSliceMs;
        ~SliceGuard() { LocalMusicService::scanSliceMs = kept; }
    } guard;
    LocalMusicService::scanSliceMs = 0;
    TagService& tags = TagService::instance();
    run(LocalMusicService().fetchLocalSongs()); // queues the first read of every file
    int scansWithArrivals = 0;
    for (int scan = 0; scan < 500 && tags.busy(); ++scan) {
        const uint64_t before = tags.arrivals();
        const QList<Song> songs = run(LocalMusicService().fetchLocalSongs());
        scansWithArrivals += tags.arrivals() != before;
        const QList<Song> expected = tags.applied(songs);
        ASSERT_EQ(songs.size(), 301);
        for (qsizetype i = 0; i < songs.size(); ++i) {
            ASSERT_EQ(songs[i].title, expected[i].title) << songs[i].data.toStdString();
            ASSERT_EQ(songs[i].artist, expected[i].artist) << songs[i].data.toStdString();
            ASSERT_EQ(songs[i].album, expected[i].album) << songs[i].data.toStdString();
            ASSERT_EQ(songs[i].duration, expected[i].duration) << songs[i].data.toStdString();
        }
    }
    RecordProperty("scansWithArrivals", scansWithArrivals);
    EXPECT_TRUE(spinUntil([&] { return !tags.busy(); }));
    const QList<Song> settled = tags.applied(run(LocalMusicService().fetchLocalSongs()));
    EXPECT_EQ(settled.first().title, QStringLiteral("0 blank")); // the blank title falls back to the path
}

// Files whose tags TagLib cannot read get those GStreamer's discoverer reads: an Ogg Vorbis stream
// under a ".wma" name (TagLib's ASF reader refuses it), and an MP4 from GStreamer's own muxer.
TEST_F(TagFilesTest, tagsTagLibCannotReadComeFromTheDiscoverer) {
    ASSERT_TRUE(temp_tree::makeDirs(native_path::encode(music + QStringLiteral("/Muxed"))));
    const QString disguised = music + QStringLiteral("/Muxed/disguised.wma");
    const QString muxed = music + QStringLiteral("/Muxed/muxed.m4a");
    // (taginject's own syntax takes plain words only.)
    const QString tags = QStringLiteral("taginject tags=\"title=Minuit,artist=Zoe,album=Eclats\" ! ");
    test_audio::makeTone(disguised, tags + QStringLiteral("vorbisenc ! oggmux"), 1500);
    test_audio::makeTone(muxed, tags + test_audio::encoderFor(QStringLiteral("m4a")), 1500);

    const QList<Song> songs = TagService::instance().applied(scanAndSettle());
    for (const QString& path : {disguised, muxed}) {
        SCOPED_TRACE(path.toStdString());
        const Song* song = byData(songs, path);
        ASSERT_TRUE(song);
        EXPECT_EQ(song->title, QStringLiteral("Minuit"));
        EXPECT_EQ(song->artist, QStringLiteral("Zoe"));
        EXPECT_EQ(song->album, QStringLiteral("Eclats"));
        EXPECT_NEAR(double(song->duration), 1500.0, 100.0);
    }
}
