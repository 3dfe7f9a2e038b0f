// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/audio_handler.h"

#include "audio_test_helpers.h"
#include "platform/app_settings.h"
#include "platform/debug_log.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "support/audio_stream_server.h"
#include "support/fresh_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

// The uri is tried before the data path. A test that wants a fallback passes the bad address as
// uri and the good file as path. The duration, in milliseconds, is what the song claims and is not
// measured from the file.
Song localSong(int64_t id, const QString& path, std::optional<QString> uri = std::nullopt,
               int64_t duration = 500) {
    return Song{.id = id,
                .title = QStringLiteral("Song %1").arg(id),
                .artist = QStringLiteral("Artist"),
                .album = QStringLiteral("Album"),
                .duration = duration,
                .data = path,
                .uri = std::move(uri)};
}

/// A song without any playable address.
Song unplayable(int64_t id) {
    // Both addresses are present but blank, so no candidate remains and setQueue drops the song,
    // even though it is marked as radio.
    return Song{.id = id,
                .title = QStringLiteral("Nothing"),
                .artist = QString(),
                .data = QString(),
                .uri = QString(),
                .sourceKind = SongSourceKind::radio};
}

QList<int64_t> ids(const QList<Song>& songs) {
    QList<int64_t> out;
    for (const Song& s : songs)
        out << s.id;
    return out;
}

/// Log lines that begin with one of @p prefixes, in order.
QStringList logLines(const QStringList& prefixes) {
    QStringList out;
    for (const QString& line : DebugLog::recent())
        for (const QString& p : prefixes)
            if (line.startsWith(p)) {
                out << line;
                // Without this a line that fits two prefixes would be listed twice and upset the
                // tests that count lines.
                break;
            }
    return out;
}

// Gives an address in the fully escaped form that the handler's log lines use, so the two can be
// compared as text.
QString uriText(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Each test begins with fresh state and an empty log. Both matter: a new handler restores its
// shuffle and repeat modes from the preferences, and many tests count or index log lines.
class AudioHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_util::freshState();
        // Comes after the reset, so that lines logged by the reset itself are not counted.
        DebugLog::clearRecent();
    }
    PreferencesStore& prefs() { return Platform::instance().preferences(); }

    /// Three short local songs with ids 1, 2, 3.
    QList<Song> threeSongs(int ms = 300) {
        // All three songs share one file, so tests must tell them apart by id or queue index and
        // not by the loaded address.
        const QString path = Tones::instance().get(QStringLiteral("wav"), ms);
        return {localSong(1, path), localSong(2, path), localSong(3, path)};
    }
};

} // namespace

// Songs without a playable address are dropped, so the start index must be translated. The id of
// the chosen song is looked up in the shortened queue, and the first match wins. If the chosen
// song was itself dropped, the index is clamped instead. From ids 1, -2, 3, index 2 means song 3,
// now at position 1; index 1 means the dropped song, and 1 still fits the queue.
TEST_F(AudioHandlerTest, setQueueFiltersAndChoosesTheStartSong) {
    const QString path = Tones::instance().get(QStringLiteral("wav"));
    const Song a = localSong(1, path), c = localSong(3, path);
    // initialIndex counts in songs as passed in, while current counts in the shortened queue; the
    // two differ once a song is dropped.
    struct Case {
        const char* name;
        QList<Song> songs;
        int initialIndex;
        QList<int64_t> queue;
        int current;
    };
    const QList<Case> cases{
        {"found by id past a dropped song", {a, unplayable(-2), c}, 2, {1, 3}, 1},
        {"dropped start song: clamped index", {a, unplayable(-2), c}, 1, {1, 3}, 1},
        {"duplicate: the first copy", {a, c, a}, 2, {1, 3, 1}, 0},
        {"index past the end: clamped", {a, c}, 9, {1, 3}, 1},
        {"negative index: clamped", {c, a}, -4, {3, 1}, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        KorvaneAudioHandler handler;
        QSignalSpy recorded(&handler, &KorvaneAudioHandler::playRecorded);
        const auto outcome = finish(handler.setQueue(t.songs, t.initialIndex));
        ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        EXPECT_EQ(ids(handler.songQueue()), t.queue);
        EXPECT_EQ(handler.currentIndex(), t.current);
        // queue() and songQueue() describe the same entries in two forms and must keep the same
        // length, as one index serves both.
        EXPECT_EQ(handler.queue().size(), t.queue.size());
        ASSERT_TRUE(handler.mediaItem().has_value());
        EXPECT_EQ(handler.mediaItem()->id, QString::number(t.queue[t.current]));
        // Loaded, never started; one play recorded for the start song.
        EXPECT_FALSE(handler.player().playing());
        EXPECT_EQ(handler.player().processingState(), ProcessingState::ready);
        ASSERT_EQ(recorded.count(), 1);
        EXPECT_EQ(recorded.first().at(0).value<Song>().id, t.queue[t.current]);
    }
}

// The engine reports its first index inside the first load; that load is one play, not two. A second
// handler (the next run of the player restoring the song paused) records one more.
TEST_F(AudioHandlerTest, aPlayIsRecordedOnce) {
    for (int run = 0; run < 2; ++run) {
        KorvaneAudioHandler handler;
        QSignalSpy recorded(&handler, &KorvaneAudioHandler::playRecorded);
        // The first run starts playing, the second only loads at 500 ms and stays paused; both
        // must count as one play. The songs last 2 seconds, which leaves time to check before an
        // automatic advance could add a play of its own.
        const auto outcome = run == 0 ? finish(handler.playQueue(threeSongs(2000), 1))
                                      : finish(handler.setQueue(threeSongs(2000), 1, 500ms));
        ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        EXPECT_EQ(recorded.count(), 1) << "run " << run;
        ASSERT_TRUE(handler.player().currentIndex().has_value());
        // A skip is a new play of the next song, again once.
        ASSERT_TRUE(finish(handler.skipToNext()).error.isEmpty());
        EXPECT_EQ(recorded.count(), 2) << "run " << run;
        // The queue began at index 1, which is song 2, so the skip leads to song 3.
        EXPECT_EQ(recorded.last().at(0).value<Song>().id, 3);
    }
}

// A queue with nothing playable in it is not an error. It clears the songs, the media item and the
// current song, and stops the engine. A real queue is played first, so that there is something to
// clear.
TEST_F(AudioHandlerTest, emptyQueueStopsTheEngine) {
    KorvaneAudioHandler handler;
    ASSERT_TRUE(finish(handler.playQueue(threeSongs(), 0)).error.isEmpty());
    ASSERT_TRUE(finish(handler.setQueue({unplayable(-1)}, 0)).error.isEmpty());
    EXPECT_TRUE(handler.songQueue().isEmpty());
    EXPECT_TRUE(handler.queue().isEmpty());
    EXPECT_FALSE(handler.mediaItem().has_value());
    EXPECT_FALSE(handler.currentSongOrNull().has_value());
    EXPECT_EQ(handler.player().processingState(), ProcessingState::idle);
}

// Checks the replacements for missing details. The artist "<unknown>" becomes a readable name
// before the fixed suffix is added, and a missing album gets a name of its own. A duration that
// was not set stays empty instead of becoming zero. The artwork address is trimmed, and one made
// only of blanks counts as none.
TEST_F(AudioHandlerTest, mediaItemOfASong) {
    Song song{.id = 7,
              .title = QStringLiteral("Title"),
              .artist = QStringLiteral("<unknown>"),
              .data = QStringLiteral("/x.mp3"),
              .artworkUrl = QStringLiteral("  https://example.com/a.jpg ")};
    const MediaItem item = KorvaneAudioHandler::_mediaItemFor(song);
    EXPECT_EQ(item.id, QStringLiteral("7"));
    EXPECT_EQ(item.artist, QStringLiteral("Unknown Artist • Tembro Player"));
    EXPECT_EQ(item.album, QStringLiteral("Unknown Album"));
    EXPECT_FALSE(item.duration.has_value());
    EXPECT_EQ(item.artUri, QUrl(QStringLiteral("https://example.com/a.jpg")));
    song.duration = 1;
    song.artworkUrl = QStringLiteral("   ");
    const MediaItem second = KorvaneAudioHandler::_mediaItemFor(song);
    EXPECT_EQ(second.duration, 1ms);
    EXPECT_FALSE(second.artUri.has_value());
}

// The addresses of a song are its uri and then its data, each trimmed, with blank ones left out
// and a repeated one listed once. Paths become escaped file addresses: in "/m/#1 100% what?.mp3"
// the '#' turns into %23, the '%' into %25 and the '?' into %3F. Unescaped, the name would be cut
// off at the '#'. A web address keeps its query unchanged.
TEST_F(AudioHandlerTest, candidateAddresses) {
    struct Case {
        const char* name;
        std::optional<QString> uri;
        QString data;
        QStringList expected;
    };
    const QList<Case> cases{
        {"same path twice: one candidate",
         QStringLiteral("/music/a b.mp3"),
         QStringLiteral("/music/a b.mp3"),
         {QStringLiteral("file:///music/a%20b.mp3")}},
        {"uri first, then data",
         QStringLiteral("content://media/external/audio/media/5"),
         QStringLiteral(" /m/x.mp3 "),
         {QStringLiteral("content://media/external/audio/media/5"), QStringLiteral("file:///m/x.mp3")}},
        {"special characters escaped",
         std::nullopt,
         QStringLiteral("/m/#1 100% what?.mp3"),
         {QStringLiteral("file:///m/%231%20100%25%20what%3F.mp3")}},
        {"windows drive path",
         std::nullopt,
         QStringLiteral("C:\\Music\\a.mp3"),
         {QStringLiteral("file:///C:/Music/a.mp3")}},
        {"web address kept",
         QStringLiteral("  "),
         QStringLiteral("https://radio.example/live?x=1"),
         {QStringLiteral("https://radio.example/live?x=1")}},
        {"nothing", std::nullopt, QStringLiteral("   "), {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Song song = localSong(1, t.data, t.uri);
        QStringList got;
        // Compared fully encoded, because the default text form of a QUrl decodes most escapes and
        // could hide a wrong one.
        for (const QUrl& u : KorvaneAudioHandler::_candidateUris(song))
            got << u.toString(QUrl::FullyEncoded);
        EXPECT_EQ(got, t.expected);
    }
}

// The request headers go only with the web address; a content or file address gets an empty set.
// The last check also shows that a '#' in a file name survives as %23.
TEST_F(AudioHandlerTest, sourcesCarryStreamHeadersOnlyOnTheWeb) {
    const MediaItem item;
    const AudioSource web =
        KorvaneAudioHandler::_sourceFromUri(QUrl(QStringLiteral("https://r.example/s")), item);
    EXPECT_EQ(web.headers, (AudioHeaders{{"User-Agent", "TembroPlayer/1.0 (Windows)"}, {"Accept", "*/*"}}));
    const AudioSource content = KorvaneAudioHandler::_sourceFromUri(
        QUrl(QStringLiteral("content://media/external/audio/media/1")), item);
    EXPECT_TRUE(content.headers.isEmpty());
    EXPECT_EQ(content.uri.scheme(), QStringLiteral("content"));
    const AudioSource file =
        KorvaneAudioHandler::_sourceFromUri(QUrl::fromLocalFile(QStringLiteral("/m/a#b.mp3")), item);
    EXPECT_TRUE(file.headers.isEmpty());
    EXPECT_EQ(file.uri.toString(QUrl::FullyEncoded), QStringLiteral("file:///m/a%23b.mp3"));
}

// The candidates are tried in order with the log lines of each attempt; a content address (which
// this desktop cannot open) gives way to the next candidate.
TEST_F(AudioHandlerTest, fallsBackThroughCandidatesWithLogLines) {
    const QString path = Tones::instance().get(QStringLiteral("wav"), 500);
    const QString content = QStringLiteral("content://media/external/audio/media/5");
    const QStringList prefixes{QStringLiteral("Trying audio source: "), QStringLiteral("Source failed ("),
                               QStringLiteral("Loaded OK: "), QStringLiteral("setQueue load failed: ")};
    {
        KorvaneAudioHandler handler;
        // The content address is the song's uri, so it is tried and fails first; the file behind
        // data then loads. That gives two attempts, one failure and one success, the four lines
        // checked below.
        ASSERT_TRUE(finish(handler.setQueue({localSong(5, path, content)}, 0)).error.isEmpty());
        const QStringList lines = logLines(prefixes);
        ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Trying audio source: ") + content);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Source failed (") + content + QStringLiteral("): ")));
        // The line must be longer than its fixed beginning, which means that the engine's reason
        // follows it.
        EXPECT_GT(lines[1].size(),
                  (QStringLiteral("Source failed (") + content + QStringLiteral("): ")).size());
        EXPECT_EQ(lines[2], QStringLiteral("Trying audio source: ") + uriText(path));
        // The length is written as hours, minutes, seconds and six decimals, so 500 ms appears as
        // 0:00:00.500000.
        EXPECT_EQ(lines[3], QStringLiteral("Loaded OK: ") + uriText(path) +
                                QStringLiteral(" (state=ready, dur=0:00:00.500000)"));
    }
    // Emptied between the two halves, since the second one addresses its lines by index from 0.
    DebugLog::clearRecent();
    {
        // A path that no longer exists, then a content address: both fail, in that order.
        const QString gone = Tones::instance().path(QStringLiteral("gone.mp3"));
        KorvaneAudioHandler handler;
        // Here the missing file is passed as uri and the content address as path, so the order of
        // attempts is the reverse of the first half.
        const auto outcome = finish(handler.setQueue({localSong(6, content, gone)}, 0));
        EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("All sources failed for Song 6: ")))
            << outcome.error.toStdString();
        const QStringList lines = logLines(prefixes);
        // Two attempts with a failure each make four lines, and the summary of the whole load is
        // the fifth.
        ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Trying audio source: ") + uriText(gone));
        EXPECT_TRUE(
            lines[1].startsWith(QStringLiteral("Source failed (") + uriText(gone) + QStringLiteral("): ")));
        EXPECT_EQ(lines[2], QStringLiteral("Trying audio source: ") + content);
        EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Source failed (") + content));
        EXPECT_TRUE(
            lines[4].startsWith(QStringLiteral("setQueue load failed: All sources failed for Song 6: ")));
        EXPECT_FALSE(lines[4].contains(QLatin1Char('\n'))) << "a failure is one line, without a stack";
    }
}

TEST_F(AudioHandlerTest, fileNamesWithSpecialCharactersPlay) {
    for (const QString& name :
         {QStringLiteral("a #1 100% what?.wav"), QStringLiteral("spaced & ünïcode (live).flac")}) {
        SCOPED_TRACE(name.toStdString());
        // Takes the text after the last dot, so other punctuation in the name does no harm: "a #1
        // 100% what?.wav" gives "wav".
        const QString ext = name.section(QLatin1Char('.'), -1);
        const QString path = Tones::instance().get(ext, 400, 440, name);
        KorvaneAudioHandler handler;
        const auto outcome = finish(handler.playQueue({localSong(1, path)}, 0));
        ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        EXPECT_TRUE(handler.player().playing());
        // Turning the loaded address back into a path must give the very same name, which fails if
        // a character was lost or escaped twice on the way.
        EXPECT_EQ(handler.player().uri().toLocalFile(), path);
    }
}

// Bad sources of every kind give way to the next candidate; none hangs or crashes.
TEST_F(AudioHandlerTest, badSourcesGiveWayToTheNextCandidate) {
    AudioStreamServer server;
    server.route(QStringLiteral("/gone.mp3"), AudioStreamServer::Mode::status, "no", 404);
    server.route(QStringLiteral("/stall.mp3"), AudioStreamServer::Mode::stall);
    // The declared type says MPEG audio, but the body is 4000 times the letter x, so the handler
    // cannot go by the type alone.
    server.route(QStringLiteral("/garbage.mp3"), AudioStreamServer::Mode::sized, QByteArray(4000, 'x'), 200,
                 "audio/mpeg");
    const QString dir = Tones::instance().path(QString());
    QFile empty(dir + QStringLiteral("/zero.mp3"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile corrupt(dir + QStringLiteral("/corrupt.flac"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // Begins with the marker of a FLAC stream, so the file can be recognised as FLAC, and only
    // what follows makes it unusable.
    corrupt.write("fLaC" + QByteArray(3000, '\x7f'));
    corrupt.close();
    const QString good = Tones::instance().get(QStringLiteral("ogg"));

    // The handler takes the timeout over while it is being constructed, so the override surrounds
    // just that line. The check after it confirms that the value arrived; without it the stalled
    // source would take the usual, unshortened time.
    AppSettings::instance().setOverride(QStringLiteral("audio_load_timeout_ms"), QStringLiteral("1500"));
    KorvaneAudioHandler handler;
    AppSettings::instance().setOverride(QStringLiteral("audio_load_timeout_ms"), QString());
    EXPECT_EQ(handler.player().loadTimeout(), 1500ms);
    for (const QString& bad :
         {server.url(QStringLiteral("/gone.mp3")), server.url(QStringLiteral("/stall.mp3")),
          server.url(QStringLiteral("/garbage.mp3")), empty.fileName(), corrupt.fileName()}) {
        SCOPED_TRACE(bad.toStdString());
        DebugLog::clearRecent();
        // The bad address goes in as uri and the good file as data, so every pass must fail
        // exactly once and then play the good file.
        const auto outcome = finish(handler.playQueue({localSong(1, good, bad)}, 0));
        ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        EXPECT_EQ(handler.player().uri().toLocalFile(), good);
        EXPECT_EQ(logLines({QStringLiteral("Source failed (")}).size(), 1);
    }
}

// Two quick requests: only the newer one plays, and the older one's failure is not reported.
TEST_F(AudioHandlerTest, newerPlayQueueWins) {
    AudioStreamServer server;
    server.route(QStringLiteral("/stall.mp3"), AudioStreamServer::Mode::stall);
    KorvaneAudioHandler handler;
    server.route(QStringLiteral("/second.mp3"), AudioStreamServer::Mode::stall);
    // The uri is /stall.mp3 and the data address is /second.mp3, so the older request hangs on its
    // first candidate and has another one left when the newer request arrives.
    auto older = audio_test::start(handler.playQueue(
        {localSong(1, server.url(QStringLiteral("/second.mp3")), server.url(QStringLiteral("/stall.mp3")))},
        0));
    const QString good = Tones::instance().get(QStringLiteral("mp3"));
    const auto newer = finish(handler.playQueue({localSong(2, good)}, 0));
    ASSERT_TRUE(newer.error.isEmpty()) << newer.error.toStdString();
    ASSERT_TRUE(spinUntil([&] { return older->done; }));
    // Being replaced is not a failure: the older call ends normally, and its caller has nothing to
    // show to the user.
    EXPECT_TRUE(older->error.isEmpty()) << older->error.toStdString();
    EXPECT_EQ(handler.currentSongOrNull()->id, 2);
    EXPECT_EQ(handler.player().uri().toLocalFile(), good);
    EXPECT_TRUE(handler.player().playing());
    // The interrupted load did not go on to its other candidate.
    EXPECT_EQ(server.hits(QStringLiteral("/second.mp3")), 0);
}

// Stored modes are brought into range when a handler is built: a repeat value of 7 becomes 2,
// repeat one, and -1 becomes 0, off. Shuffle and repeat exclude each other, and shuffle wins if
// both are stored. Only repeat one reaches the engine as a loop; repeat all leaves the engine's
// loop off, because moving through the queue is the handler's work.
TEST_F(AudioHandlerTest, playbackModesAreRestoredClampedAndExclusive) {
    struct Case {
        std::optional<bool> shuffle;
        std::optional<int64_t> repeat;
        bool expectShuffle;
        TembroRepeatMode expectRepeat;
    };
    for (const Case& t :
         {Case{std::nullopt, std::nullopt, false, TembroRepeatMode::off},
          Case{false, 1, false, TembroRepeatMode::all}, Case{false, 7, false, TembroRepeatMode::one},
          Case{false, -1, false, TembroRepeatMode::off}, Case{true, 2, true, TembroRepeatMode::off}}) {
        SCOPED_TRACE(testing::Message() << t.shuffle.value_or(false) << " " << t.repeat.value_or(-99));
        // Cleared in each pass, so that an unset value is really missing from the store and not
        // left over from the previous case.
        EXPECT_TRUE(prefs().clear());
        if (t.shuffle)
            EXPECT_TRUE(prefs().setBool(QStringLiteral("player_shuffle_enabled"), *t.shuffle));
        if (t.repeat)
            EXPECT_TRUE(prefs().setInt(QStringLiteral("player_repeat_mode"), *t.repeat));
        KorvaneAudioHandler handler;
        EXPECT_EQ(handler.shuffleEnabled(), t.expectShuffle);
        EXPECT_EQ(handler.repeatMode(), t.expectRepeat);
        EXPECT_EQ(handler.player().loopMode(),
                  t.expectRepeat == TembroRepeatMode::one ? LoopMode::one : LoopMode::off);
    }

    EXPECT_TRUE(prefs().clear());
    KorvaneAudioHandler handler;
    run(handler.applyRepeatMode(TembroRepeatMode::one));
    EXPECT_EQ(handler.player().loopMode(), LoopMode::one);
    // Turning shuffle on ends repeat one everywhere it is kept: in the handler, in the engine's
    // loop mode and in the stored preferences. If the engine were left out, it would go on looping
    // the same song.
    run(handler.setShuffleEnabled(true));
    EXPECT_EQ(handler.repeatMode(), TembroRepeatMode::off);
    EXPECT_EQ(handler.player().loopMode(), LoopMode::off);
    EXPECT_EQ(prefs().getBool(QStringLiteral("player_shuffle_enabled")), true);
    EXPECT_EQ(prefs().getInt(QStringLiteral("player_repeat_mode")), 0);
    EXPECT_EQ(handler.playbackState().shuffleMode, AudioServiceShuffleMode::all);

    // The rule works in the other direction too: choosing repeat all switches shuffle off and
    // empties its order.
    run(handler.applyRepeatMode(TembroRepeatMode::all));
    EXPECT_FALSE(handler.shuffleEnabled());
    EXPECT_TRUE(handler.shuffleOrder().isEmpty());
    EXPECT_EQ(prefs().getBool(QStringLiteral("player_shuffle_enabled")), false);
    EXPECT_EQ(prefs().getInt(QStringLiteral("player_repeat_mode")), 1);
    EXPECT_EQ(handler.playbackState().repeatMode, AudioServiceRepeatMode::all);

    // Repeat off leaves shuffle alone; the cycle goes off → all → one → off.
    run(handler.setShuffleEnabled(true));
    run(handler.applyRepeatMode(TembroRepeatMode::off));
    EXPECT_TRUE(handler.shuffleEnabled());
    QList<TembroRepeatMode> cycle;
    // The first step of the cycle leads to repeat all, which switches off the shuffle enabled
    // above. The later return to off does not bring it back.
    for (int i = 0; i < 3; ++i) {
        run(handler.cycleRepeatMode());
        cycle << handler.repeatMode();
    }
    EXPECT_EQ(cycle,
              (QList<TembroRepeatMode>{TembroRepeatMode::all, TembroRepeatMode::one, TembroRepeatMode::off}));
    EXPECT_FALSE(handler.shuffleEnabled());
}

// A shuffle pass is a list of queue indexes that starts with the current song, so turning shuffle
// on never interrupts it. Each index appears once in a pass, and the next pass must not begin with
// the song that ended the previous one.
TEST_F(AudioHandlerTest, shuffleStartsWithTheCurrentSongAndNeverRepeatsAcrossPasses) {
    const QString path = Tones::instance().get(QStringLiteral("wav"), 2000);
    QList<Song> five;
    for (int i = 0; i < 5; ++i)
        five << localSong(10 + i, path);
    KorvaneAudioHandler handler;
    // A fixed seed gives the same order on every run, so a failure can be repeated.
    handler.seedRandom(42);
    ASSERT_TRUE(finish(handler.setQueue(five, 4)).error.isEmpty());
    run(handler.setShuffleEnabled(true));
    const QList<int> order = handler.shuffleOrder();
    ASSERT_EQ(order.size(), 5);
    EXPECT_EQ(order.first(), 4);
    // As a set, the order must hold all five indexes. Together with the size of 5 checked above,
    // this rules out both gaps and duplicates.
    EXPECT_EQ(QSet<int>(order.begin(), order.end()), (QSet<int>{0, 1, 2, 3, 4}));
    ASSERT_TRUE(finish(handler.skipToNext()).error.isEmpty());
    EXPECT_EQ(handler.currentIndex(), order[1]);

    // Two songs: every next goes to the other one, across the end of every pass.
    KorvaneAudioHandler two;
    two.seedRandom(7);
    ASSERT_TRUE(finish(two.setQueue(five.mid(0, 2), 0)).error.isEmpty());
    run(two.setShuffleEnabled(true));
    int previous = two.currentIndex();
    // With two songs a pass ends after two entries, so six skips cross the boundary several times,
    // where a careless reshuffle would play the same song twice.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(finish(two.skipToNext()).error.isEmpty());
        EXPECT_NE(two.currentIndex(), previous);
        previous = two.currentIndex();
    }
    // Loading the same queue at another song keeps the order.
    const QList<int> kept = two.shuffleOrder();
    // With two songs, 1 minus the current index is the other one. Since the songs are the same,
    // the load must keep the existing order and not draw a new one.
    ASSERT_TRUE(finish(two.setQueue(five.mid(0, 2), 1 - two.currentIndex())).error.isEmpty());
    EXPECT_EQ(two.shuffleOrder(), kept);
}

// A skip asked for by the user wraps at both ends even with repeat off, unlike the automatic
// advance, which stops at the last song. From index 0, previous leads to 2 and next leads back to
// 0.
TEST_F(AudioHandlerTest, userNextAndPreviousWrap) {
    KorvaneAudioHandler handler;
    QSignalSpy recorded(&handler, &KorvaneAudioHandler::playRecorded);
    ASSERT_TRUE(finish(handler.playQueue(threeSongs(8000), 0)).error.isEmpty());
    ASSERT_TRUE(finish(handler.skipToPrevious()).error.isEmpty()); // under 3 s: previous song, wrapping
    EXPECT_EQ(handler.currentIndex(), 2);
    ASSERT_TRUE(finish(handler.skipToNext()).error.isEmpty()); // the user's next wraps even with repeat off
    EXPECT_EQ(handler.currentIndex(), 0);
    EXPECT_TRUE(handler.player().playing());
    EXPECT_EQ(ids(handler.songQueue()), (QList<int64_t>{1, 2, 3}));
    EXPECT_GE(recorded.count(), 3);

    // One song: next replays it from the start.
    ASSERT_TRUE(finish(handler.playQueue(threeSongs(8000).mid(0, 1), 0)).error.isEmpty());
    // Lets the song run past 1200 ms, so that a position below that after the skip can only mean
    // it was started again.
    ASSERT_TRUE(spinUntil([&] { return handler.player().position() > 1200ms; }));
    recorded.clear();
    ASSERT_TRUE(finish(handler.skipToNext()).error.isEmpty());
    EXPECT_EQ(handler.currentIndex(), 0);
    // Replaying the only song counts as a new play.
    EXPECT_EQ(recorded.count(), 1);
    EXPECT_LT(handler.player().position(), 1200ms);
}

// Past three seconds, previous goes back to the start of the same song and keeps the index. It
// also starts playback, although setQueue had left the song paused. This is no new play, so
// nothing is recorded, unlike a skip to next in a queue of one song.
TEST_F(AudioHandlerTest, previousAfterThreeSecondsRestartsTheSong) {
    const QString path = Tones::instance().get(QStringLiteral("wav"), 6000);
    KorvaneAudioHandler handler;
    // Starting at 3500 ms puts the song past the limit without having to wait for it.
    ASSERT_TRUE(
        finish(handler.setQueue({localSong(1, path), localSong(2, path)}, 1, 3500ms)).error.isEmpty());
    QSignalSpy recorded(&handler, &KorvaneAudioHandler::playRecorded);
    ASSERT_TRUE(finish(handler.skipToPrevious()).error.isEmpty());
    EXPECT_EQ(handler.currentIndex(), 1);
    EXPECT_LT(handler.player().position(), 500ms);
    EXPECT_TRUE(handler.player().playing());
    EXPECT_EQ(recorded.count(), 0);
}

TEST_F(AudioHandlerTest, automaticAdvanceFollowsTheRepeatMode) {
    {
        SCOPED_TRACE("repeat off: next song, then pause at the start of the last");
        KorvaneAudioHandler handler;
        // Starts at index 1 of 3, so one advance reaches the last song and its end then shows what
        // happens when no song follows.
        ASSERT_TRUE(finish(handler.playQueue(threeSongs(), 1)).error.isEmpty());
        ASSERT_TRUE(spinUntil([&] { return handler.currentIndex() == 2; }));
        ASSERT_TRUE(spinUntil([&] { return !handler.player().playing(); }));
        EXPECT_EQ(handler.currentIndex(), 2);
        // The engine does not stay at completed: it is back at ready and position 0, so pressing
        // play starts the last song again at once.
        EXPECT_EQ(handler.player().processingState(), ProcessingState::ready);
        EXPECT_EQ(handler.player().position(), 0ms);
        EXPECT_FALSE(handler.playbackState().playing);
    }
    {
        SCOPED_TRACE("repeat all: after the last, the first");
        KorvaneAudioHandler handler;
        run(handler.applyRepeatMode(TembroRepeatMode::all));
        // Starts with the last song, so the very first advance has to wrap to index 0.
        ASSERT_TRUE(finish(handler.playQueue(threeSongs(), 2)).error.isEmpty());
        ASSERT_TRUE(spinUntil([&] { return handler.currentIndex() == 0; }));
        EXPECT_TRUE(handler.player().playing());
    }
    {
        SCOPED_TRACE("repeat one: the same song again, from the start");
        KorvaneAudioHandler handler;
        // The repetition is done by the engine's own loop, so the index stays and the only visible
        // sign is the position falling back.
        run(handler.applyRepeatMode(TembroRepeatMode::one));
        ASSERT_TRUE(finish(handler.playQueue(threeSongs(), 0)).error.isEmpty());
        qint64 highest = 0;
        bool wrapped = false;
        // A fall of more than 100 ms below the highest position counts as a new round; smaller
        // steps back are ignored. With a highest of 280, a report of 10 is a wrap because 10 + 100
        // < 280.
        QObject::connect(&handler.player(), &AudioEngine::positionChanged, [&](qint64 ms) {
            wrapped = wrapped || ms + 100 < highest;
            highest = std::max(highest, ms);
        });
        ASSERT_TRUE(spinUntil([&] { return wrapped; }));
        EXPECT_EQ(handler.currentIndex(), 0);
        EXPECT_TRUE(handler.player().playing());
    }
    {
        SCOPED_TRACE("one song, repeat off: pauses at zero at its end");
        EXPECT_TRUE(prefs().clear()); // the cases above stored their modes
        KorvaneAudioHandler handler;
        ASSERT_EQ(handler.repeatMode(), TembroRepeatMode::off);
        ASSERT_TRUE(finish(handler.playQueue(threeSongs().mid(0, 1), 0)).error.isEmpty());
        ASSERT_TRUE(spinUntil([&] { return !handler.player().playing(); }));
        EXPECT_EQ(handler.player().position(), 0ms);
    }
}

// After three songs in a row fail to load, automatic advance gives up and pauses.
TEST_F(AudioHandlerTest, automaticAdvancePausesAfterThreeFailures) {
    const QString good = Tones::instance().get(QStringLiteral("wav"), 300);
    const QString dir = Tones::instance().path(QString());
    // Song 1 plays, and the advance then fails at indexes 1, 2 and 3 in a row. The playable fifth
    // song is there to show that the advance stops at the limit and does not search on until
    // something works.
    const QList<Song> songs{localSong(1, good), localSong(2, dir + QStringLiteral("/missing-a.mp3")),
                            localSong(3, dir + QStringLiteral("/missing-b.mp3")),
                            localSong(4, dir + QStringLiteral("/missing-c.mp3")), localSong(5, good)};
    KorvaneAudioHandler handler;
    ASSERT_TRUE(finish(handler.playQueue(songs, 0)).error.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return logLines({QStringLiteral("advance to index ")}).size() == 3; }));
    // Waited for separately, because the pause may follow the third log line a little later.
    ASSERT_TRUE(spinUntil([&] { return !handler.player().playing(); }));
    const QStringList failures = logLines({QStringLiteral("advance to index ")});
    EXPECT_TRUE(
        failures[0].startsWith(QStringLiteral("advance to index 1 failed: All sources failed for Song 2")));
    EXPECT_TRUE(failures[1].startsWith(QStringLiteral("advance to index 2 failed: ")));
    EXPECT_TRUE(failures[2].startsWith(QStringLiteral("advance to index 3 failed: ")));
    // The index stays at the last song that was tried and does not go back to the one that played.
    EXPECT_EQ(handler.currentIndex(), 3);
    // The fifth song was never tried.
    EXPECT_EQ(logLines({QStringLiteral("Trying audio source: ")}).size(), 4);
}

// A radio stream that ends does not move the queue on; the stream server saw our user agent.
TEST_F(AudioHandlerTest, radioStreamEndingDoesNotAdvance) {
    AudioStreamServer server;
    server.route(QStringLiteral("/radio"), AudioStreamServer::Mode::chunked,
                 test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), 600)));
    KorvaneAudioHandler handler;
    // The second song is playable, so staying at index 0 is a decision and not the lack of
    // somewhere to go.
    const QList<Song> songs{
        test_audio::radioSong(QStringLiteral("Loop FM"), server.url(QStringLiteral("/radio"))),
        localSong(2, Tones::instance().get(QStringLiteral("wav")))};
    ASSERT_TRUE(finish(handler.playQueue(songs, 0)).error.isEmpty());
    EXPECT_TRUE(handler.player().isLive());
    EXPECT_FALSE(handler.mediaItem()->duration.has_value());
    ASSERT_TRUE(spinUntil([&] { return handler.player().processingState() == ProcessingState::completed; }));
    // Gives anything still queued in the event loop a turn, so that an advance triggered by
    // completed would show before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(handler.currentIndex(), 0);
    EXPECT_EQ(handler.player().uri().toString(), server.url(QStringLiteral("/radio")));
    EXPECT_EQ(server.lastHeader(QStringLiteral("/radio"), "User-Agent"), "TembroPlayer/1.0 (Windows)");
    EXPECT_EQ(server.lastHeader(QStringLiteral("/radio"), "Accept"), "*/*");
}

// stop releases the engine's source but leaves the queue and the index alone, so a later play can
// load the same song again. The state published by the handler has to follow the engine to idle.
TEST_F(AudioHandlerTest, stopKeepsTheQueueAndPlayReloadsFromTheStart) {
    KorvaneAudioHandler handler;
    ASSERT_TRUE(finish(handler.playQueue(threeSongs(8000), 1)).error.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return handler.player().position() > 300ms; }));
    ASSERT_TRUE(finish(handler.stop()).error.isEmpty());
    EXPECT_EQ(handler.player().processingState(), ProcessingState::idle);
    EXPECT_EQ(handler.playbackState().processingState, ProcessingState::idle);
    EXPECT_EQ(handler.songQueue().size(), 3);
    EXPECT_EQ(handler.currentIndex(), 1);

    DebugLog::clearRecent();
    // Silenced on purpose: the check at the end shows that play brings the volume back to 1.0.
    handler.player().setVolume(0.0);
    ASSERT_TRUE(finish(handler.play()).error.isEmpty());
    // One attempt in the freshly cleared log proves that play loaded the song again after the
    // stop.
    EXPECT_EQ(logLines({QStringLiteral("Trying audio source: ")}).size(), 1);
    EXPECT_TRUE(handler.player().playing());
    EXPECT_LT(handler.player().position(), 300ms + 300ms);
    EXPECT_EQ(handler.player().volume(), 1.0);
}

// The published state must change together with the engine. Of the four controls, the one at index
// 1 is the toggle: it offers pause while playing and play while paused, so it names what pressing
// it will do and not the current state.
TEST_F(AudioHandlerTest, publishedStateFollowsTheEngine) {
    KorvaneAudioHandler handler;
    ASSERT_TRUE(finish(handler.playQueue(threeSongs(8000), 0)).error.isEmpty());
    const PlaybackState& s = handler.playbackState();
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.queueIndex, 0);
    ASSERT_EQ(s.controls.size(), 4);
    EXPECT_EQ(s.controls[1], (MediaControl{MediaAction::pause, QStringLiteral("Pause")}));
    ASSERT_TRUE(finish(handler.pause()).error.isEmpty());
    EXPECT_FALSE(handler.playbackState().playing);
    EXPECT_EQ(handler.playbackState().controls[1], (MediaControl{MediaAction::play, QStringLiteral("Play")}));
}

// The user starts a new queue while the automatic advance is still loading its next song: the user's
// queue plays from where the user asked, and the interrupted advance gives up without a word.
TEST_F(AudioHandlerTest, aNewQueueDuringTheAdvanceWinsAndTheAdvanceGivesUpQuietly) {
    AudioStreamServer server;
    server.route(QStringLiteral("/slow.mp3"), AudioStreamServer::Mode::stall);
    const QString shortTone = Tones::instance().get(QStringLiteral("wav"), 300);
    const QString longTone = Tones::instance().get(QStringLiteral("wav"), 4000);
    KorvaneAudioHandler handler;
    ASSERT_TRUE(finish(handler.playQueue({localSong(1, shortTone),
                                          localSong(2, server.url(QStringLiteral("/slow.mp3"))),
                                          localSong(3, shortTone)},
                                         0))
                    .error.isEmpty());
    // The first song ends; the advance waits for the slow second one.
    ASSERT_TRUE(spinUntil([&] { return server.hits(QStringLiteral("/slow.mp3")) > 0; }));
    // The index moves to the next song before its load has finished, so during the wait it already
    // names the slow one.
    EXPECT_EQ(handler.currentIndex(), 1);

    const auto user = finish(
        handler.playQueue({localSong(10, longTone), localSong(11, longTone), localSong(12, longTone)}, 0));
    ASSERT_TRUE(user.error.isEmpty()) << user.error.toStdString();
    EXPECT_EQ(handler.currentSongOrNull()->id, 10);
    EXPECT_TRUE(handler.player().playing());
    // Nothing moves the user's queue on afterwards.
    EXPECT_FALSE(spinUntil([&] { return handler.currentIndex() != 0; }, 800ms));
    EXPECT_EQ(handler.currentSongOrNull()->id, 10);
    EXPECT_EQ(handler.mediaItem()->id, QStringLiteral("10"));
    EXPECT_TRUE(handler.player().playing());
    // The advance was interrupted and did not fail, so neither of the two failure messages may
    // appear.
    EXPECT_TRUE(
        logLines({QStringLiteral("advance to index "), QStringLiteral("auto-advance failed: ")}).isEmpty());
}

// A file named on the command line with bytes that are not UTF-8 is found and plays.
TEST_F(AudioHandlerTest, aFileWhoseNameIsNotUtf8Plays) {
    const QByteArray dir = QFile::encodeName(Tones::instance().path(QString()));
    // In C++ a \x escape takes in every hex digit that follows, so the characters after these two
    // matter: the space and the dot end them. A letter from a to f in their place would become
    // part of the number.
    const QByteArray name = dir + "/caf\xe9 \xff.wav"; // Latin-1 bytes, as an old disk may hold them
    // A link gives the tone a second name made of raw bytes. It is created with the system call
    // because the name is not valid UTF-8 and should not pass through a QString on the way to the
    // disk.
    ASSERT_EQ(::symlink(QFile::encodeName(Tones::instance().get(QStringLiteral("wav"))).constData(),
                        name.constData()),
              0);
    QByteArray program("tembro-player");
    QByteArray argument(name);
    // Built like the arguments of main, which are writable and end with a null pointer. The two
    // byte arrays own the text and must outlive the call below.
    char* argv[] = {program.data(), argument.data(), nullptr};
    const QStringList arguments = native_path::arguments(2, argv);
    // The program name is left out, so two entries give one argument.
    ASSERT_EQ(arguments.size(), 1);
    // The text form must lead back to the exact bytes. If the odd bytes had been replaced while
    // decoding, the file could not be found again.
    EXPECT_EQ(native_path::encode(arguments.first()), name);

    KorvaneAudioHandler handler;
    const auto outcome = finish(handler.playQueue({localSong(1, arguments.first())}, 0));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_TRUE(handler.player().playing());
    // The engine's address must carry the original bytes in escaped form, the same as native_path
    // makes from the argument, and not a re-encoded version of the text.
    EXPECT_EQ(handler.player().uri().toString(QUrl::FullyEncoded).toUtf8(),
              native_path::fileUri(arguments.first()));
}
