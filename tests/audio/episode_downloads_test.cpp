// SPDX-License-Identifier: GPL-3.0-or-later
// Episodes downloaded for offline listening from loopback hosts: the file appears only when complete,
// playing then reads it from disk (the host sees no request), the size limit refuses, a delete
// removes it, and every failure (an error answer, a host that breaks off, a cancel) leaves nothing.
#include "audio_test_helpers.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "screens/episode_download_settings_state.h"
#include "screens/podcast_episodes_page_state.h"
#include "services/episode_downloads.h"
#include "services/episode_resume_store.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "support/audio_stream_server.h"
#include "support/fresh_state.h"
#include "widgets/snack_bar_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;
using Mode = AudioStreamServer::Mode;

namespace {

constexpr int kEpisodeMs = 20000;

class EpisodeDownloadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        test_util::freshState();
        QDir(downloads().folder()).removeRecursively();
        mp3 = test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), kEpisodeMs));
    }
    void TearDown() override { QDir(downloads().folder()).removeRecursively(); }

    static EpisodeDownloads& downloads() { return EpisodeDownloads::instance(); }
    Song episode(const QString& path) {
        const QString url = hosts.url(path);
        return Song{.id = Song::remoteIdFor(QStringLiteral("podrss:") + url),
                    .title = path,
                    .artist = QStringLiteral("Loopback Show"),
                    .data = url,
                    .uri = url,
                    .sourceKind = SongSourceKind::podcast};
    }
    /// Every file of the downloads folder, temporary ones included.
    QStringList filesOnDisk() const {
        return QDir(downloads().folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    AudioStreamServer hosts;
    QByteArray mp3;
};

} // namespace

TEST_F(EpisodeDownloadsTest, aDownloadedEpisodePlaysFromDiskWithItsRecordUnchanged) {
    hosts.route(QStringLiteral("/ep.mp3"), Mode::sized, mp3);
    const Song song = episode(QStringLiteral("/ep.mp3"));
    const EpisodeDownloads::Outcome outcome = run(downloads().download(song));
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_EQ(downloads().stateOf(song), EpisodeDownloads::State::downloaded);
    // The name comes from the address alone; the file is the whole body.
    const QString expected = EpisodeDownloads::fileNameFor(song.playbackUri());
    EXPECT_EQ(filesOnDisk(), QStringList{expected});
    QFile file(downloads().folder() + QLatin1Char('/') + expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), mp3);
    EXPECT_EQ(downloads().usedBytes(), mp3.size());
    EXPECT_EQ(hosts.hits(QStringLiteral("/ep.mp3")), 1);

    // Playing it opens the file: the host hears nothing more, and the queue keeps the web address.
    KorvaneAudioHandler* handler = new KorvaneAudioHandler();
    run(PlayerService::instance().attachHandler(handler));
    run(PlayerService::instance().playQueue({song}, 0));
    ASSERT_TRUE(spinUntil([&] { return handler->player().playing(); }));
    EXPECT_TRUE(handler->player().uri().isLocalFile()) << handler->player().uri().toString().toStdString();
    EXPECT_EQ(handler->player().uri().toLocalFile(), file.fileName());
    EXPECT_EQ(hosts.hits(QStringLiteral("/ep.mp3")), 1) << "no request for a downloaded episode";
    ASSERT_TRUE(handler->currentSongOrNull().has_value());
    EXPECT_EQ(handler->currentSongOrNull()->uri, song.uri);
    run(PlayerService::instance().stop());

    // Deleted, it is gone and plays from the web again.
    const EpisodeDownloads::Outcome removed = downloads().remove(song);
    EXPECT_TRUE(removed.ok);
    EXPECT_TRUE(filesOnDisk().isEmpty());
    EXPECT_EQ(downloads().stateOf(song), EpisodeDownloads::State::none);
    EXPECT_FALSE(downloads().remove(song).ok) << "nothing left to delete";
}

TEST_F(EpisodeDownloadsTest, progressRisesToTheWholeAsTheBodyArrives) {
    hosts.route(QStringLiteral("/big.mp3"), Mode::sized, QByteArray(4 * 1024 * 1024, 'x'));
    const Song song = episode(QStringLiteral("/big.mp3"));
    QList<double> progress;
    QObject listening; // ends the connection with the test
    QObject::connect(&downloads(), &EpisodeDownloads::changed, &listening, [&] {
        if (downloads().stateOf(song) == EpisodeDownloads::State::downloading)
            progress << downloads().progressOf(song);
    });
    ASSERT_TRUE(run(downloads().download(song)).ok);
    // Unknown only before the answer came.
    while (!progress.isEmpty() && progress.front() < 0)
        progress.removeFirst();
    ASSERT_GE(progress.size(), 2);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.front(), 1.0);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(EpisodeDownloadsTest, failuresLeaveNoFileAndSayWhy) {
    hosts.route(QStringLiteral("/missing.mp3"), Mode::status, {}, 404);
    // A connection dropped halfway through a body of declared length. (Through a chunked body Qt's
    // reader can take the close for the end when it reads the closed socket first: no client of it can
    // tell, so only the declared length is tested.)
    hosts.route(QStringLiteral("/broken.mp3"), Mode::cutSized, mp3);
    struct Case {
        const char* path;
        const char* key;
        QVariantMap args;
    };
    const Case cases[] = {
        {"/missing.mp3", "episode_download_failed_http", {{QStringLiteral("status"), 404}}},
        {"/broken.mp3", "episode_download_failed_offline", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Song song = episode(QString::fromLatin1(c.path));
        const EpisodeDownloads::Outcome outcome = run(downloads().download(song));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, Localization::instance().tr(QString::fromLatin1(c.key), c.args));
        EXPECT_TRUE(filesOnDisk().isEmpty()) << filesOnDisk().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(downloads().stateOf(song), EpisodeDownloads::State::none);
    }

    // A host that is not there at all.
    Song nowhere = episode(QStringLiteral("/x.mp3"));
    nowhere.uri = nowhere.data = QStringLiteral("http://127.0.0.1:9/x.mp3");
    const EpisodeDownloads::Outcome offline = run(downloads().download(nowhere));
    EXPECT_EQ(offline.message,
              Localization::instance().tr(QStringLiteral("episode_download_failed_offline")));
    EXPECT_TRUE(filesOnDisk().isEmpty());

    // A downloads folder that cannot be made (a file stands in its place).
    hosts.route(QStringLiteral("/ep.mp3"), Mode::sized, mp3);
    ASSERT_TRUE(QDir(downloads().folder()).removeRecursively());
    QFile blocker(downloads().folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const EpisodeDownloads::Outcome disk = run(downloads().download(episode(QStringLiteral("/ep.mp3"))));
    EXPECT_EQ(disk.message, Localization::instance().tr(QStringLiteral("episode_download_failed_disk")));
    EXPECT_EQ(hosts.hits(QStringLiteral("/ep.mp3")), 0);
    QFile::remove(downloads().folder());
}

TEST_F(EpisodeDownloadsTest, theSizeLimitRefusesWhatWouldPassItAndKeepsWhatIsThere) {
    // 1 MB of room; the first episode takes most of it.
    ASSERT_TRUE(Platform::instance().preferences().setInt(pref_keys::episodeDownloadLimit, 1));
    const QByteArray big(700 * 1024, 'a');
    hosts.route(QStringLiteral("/first.mp3"), Mode::sized, big);
    hosts.route(QStringLiteral("/sized.mp3"), Mode::sized, big);
    hosts.route(QStringLiteral("/chunked.mp3"), Mode::chunked, big);
    const Song first = episode(QStringLiteral("/first.mp3"));
    ASSERT_TRUE(run(downloads().download(first)).ok);

    // A declared length over the room and a body that grows past it are both refused.
    for (const char* path : {"/sized.mp3", "/chunked.mp3"}) {
        SCOPED_TRACE(path);
        const EpisodeDownloads::Outcome outcome =
            run(downloads().download(episode(QString::fromLatin1(path))));
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("1 MiB")) ||
                    outcome.message.contains(QStringLiteral("1.00 MiB")))
            << outcome.message.toStdString();
        EXPECT_EQ(filesOnDisk(), QStringList{EpisodeDownloads::fileNameFor(first.playbackUri())})
            << "the earlier download is kept";
    }
    // Deleting it makes room.
    ASSERT_TRUE(downloads().remove(first).ok);
    EXPECT_TRUE(run(downloads().download(episode(QStringLiteral("/chunked.mp3")))).ok);
}

TEST_F(EpisodeDownloadsTest, aCancelledDownloadLeavesNothing) {
    hosts.route(QStringLiteral("/slow.mp3"), Mode::stallHalfway, QByteArray(2 * 1024 * 1024, 'x'));
    const Song song = episode(QStringLiteral("/slow.mp3"));
    bool done = false;
    EpisodeDownloads::Outcome outcome;
    // The lambda outlives its suspended coroutine, which reads its captures.
    const auto start = [&]() -> QCoro::Task<> {
        outcome = co_await downloads().download(song);
        done = true;
    };
    QCoro::Task<> task = start();
    // Pieces of the body have arrived (each one is told) when the host stops sending.
    const int before = downloads().revision();
    ASSERT_TRUE(spinUntil([&] { return downloads().revision() > before; }));
    EXPECT_EQ(downloads().stateOf(song), EpisodeDownloads::State::downloading);
    EXPECT_FALSE(downloads().localFileFor(song)) << "a half file is never the episode's";
    EXPECT_TRUE(filesOnDisk().isEmpty()) << "nothing under the episode's name yet";
    downloads().cancel(song);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.message.isEmpty()) << "the listener cancelled: no error to tell";
    EXPECT_TRUE(filesOnDisk().isEmpty());
    EXPECT_EQ(downloads().stateOf(song), EpisodeDownloads::State::none);
}

TEST_F(EpisodeDownloadsTest, onlyWebEpisodesCanBeDownloadedAndFileNamesComeFromTheAddress) {
    // Outside text never picks the path: the name is a hash of the whole address.
    const QString name = EpisodeDownloads::fileNameFor(QStringLiteral("http://h/../../etc/passwd"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.episode$")).match(name).hasMatch());
    EXPECT_NE(name, EpisodeDownloads::fileNameFor(QStringLiteral("http://h/other")));
    for (const Song& song :
         {Song{.id = 5, .data = QStringLiteral("/music/a.mp3")},
          Song{.id = -5, .uri = QStringLiteral("file:///tmp/x.mp3"), .sourceKind = SongSourceKind::podcast},
          Song{.id = -6, .uri = QStringLiteral("http://h/r"), .sourceKind = SongSourceKind::radio}}) {
        EXPECT_FALSE(run(downloads().download(song)).ok);
        EXPECT_EQ(downloads().stateOf(song), EpisodeDownloads::State::none);
    }
    EXPECT_TRUE(filesOnDisk().isEmpty());
}

TEST_F(EpisodeDownloadsTest, theSettingsSliderStoresTheLimitWithinItsRange) {
    EpisodeDownloadSettingsState settings;
    EXPECT_EQ(settings.limitMb(), EpisodeDownloads::kDefaultLimitMb);
    for (const auto& [asked, kept] : {std::pair{1024, 1024},
                                      {1, EpisodeDownloadSettingsState::kMinMb},
                                      {1 << 30, EpisodeDownloadSettingsState::kMaxMb}}) {
        settings.setLimitMb(asked);
        EXPECT_EQ(Platform::instance().preferences().getInt(pref_keys::episodeDownloadLimit), kept);
        EXPECT_EQ(downloads().limitBytes(), qint64(kept) * 1024 * 1024);
    }
    EXPECT_FALSE(settings.limitText().isEmpty());
}
