// SPDX-License-Identifier: GPL-3.0-or-later
// Downloading an episode for offline listening in the running app, in Urdu, from the keyboard and the
// mouse: the row's one button downloads, tells how far, then plays from disk and deletes.
#include "audio/audio_engine.h"
#include "platform/app_settings.h"
#include "screens/podcast_episodes_page_state.h"
#include "screens/podcasts_screen_state.h"
#include "services/episode_downloads.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/podcast_directory_server.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/test_util.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Walks one episode from not downloaded, through downloading and playing from its local file, to
// deleted, against a test server that supplies the audio. The checks read both the download
// service's state for the song and what the row's button shows, so the two have to agree. The
// server address must be overridden before the app starts, and the steps build on each other:
// playback needs the finished download, and the final click deletes that same file.
bool insideWindow(QQuickWindow* window, QQuickItem* item) {
    const QRectF r = RunningApp::sceneRect(item);
    return item && r.width() > 0 && QRectF(0, 0, window->width(), window->height()).contains(r);
}

// Looks the key up in the running app's language, so the expected labels need no Urdu text here.
QString tr(const char* key) {
    return Localization::instance().tr(QString::fromLatin1(key));
}

} // namespace

TEST(EpisodeDownloadsUi, inUrduDownloadFromTheKeyboardPlayFromDiskAndDeleteWithTheMouse) {
    PodcastDirectoryServer server;
    server.setAudio(test_util::readFile(test_audio::tone(30000, QStringLiteral("mp3"))));
    AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), server.baseUrl());
    RunningApp app({.language = QStringLiteral("ur")});
    ASSERT_TRUE(app.waitForMain());
    EpisodeDownloads& downloads = EpisodeDownloads::instance();
    // A file left from an earlier run would make the button start as delete, and the folder is
    // expected to be empty at the end.
    QDir(downloads.folder()).removeRecursively();
    ASSERT_TRUE(app.openTab(QStringLiteral("podcasts")));
    auto* podcasts = app.state<PodcastsScreenState>(QStringLiteral("podcastsScreen"), "podcastsState");
    // Waits for the searches too, so the list has stopped changing before a row number is taken
    // from it.
    ASSERT_TRUE(
        app.waitFor([&] { return podcasts && !podcasts->loading() && podcasts->searchesRunning() == 0; }));
    // A lambda because the page exists only after a show is opened; each call looks it up afresh,
    // and the wait below tolerates null.
    auto page = [&] {
        return app.state<PodcastEpisodesPageState>(QStringLiteral("podcastEpisodesScreen"), "pageState");
    };
    // Found by title rather than by a fixed position; -1 remains when the show is absent and fails
    // the check below.
    int row = -1;
    for (int i = 0; i < podcasts->shows().size(); ++i)
        if (podcasts->shows()[i].title == QStringLiteral("Vinyl After Dark"))
            row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(app.click(QStringLiteral("showRow_%1").arg(row)));
    ASSERT_TRUE(app.waitFor(
        [&] { return page() && app.shows(QStringLiteral("episodeRow_1")) && app.routesSettled(); }));

    // The second row's button: inside the window, named for what it does.
    QQuickItem* second = app.shown(QStringLiteral("episodeRow_1"));
    // Searched inside this row, since the name alone does not say which row's button is meant.
    QQuickItem* button = test_util::findItem(second, QStringLiteral("episodeDownload"));
    ASSERT_TRUE(app.waitFor([&] { return insideWindow(app.window, button); }));
    EXPECT_EQ(button->property("label").toString(), tr("episode_download"));
    // Row numbers start at 0, so index 1 is the episode shown in episodeRow_1.
    const Song song = page()->episodes().at(1);

    // S on the keyboard's row downloads it; the ring shows while it runs and the row says so after.
    QQuickItem* list = app.item(QStringLiteral("podcastEpisodeList"));
    // With the list focused, one Down moves from the first row to the second, the row whose song
    // is checked.
    list->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Down);
    app.press(Qt::Key_S);
    // Checked right after the key press: downloading is a passing state that a later poll could
    // miss.
    EXPECT_EQ(downloads.stateOf(song), EpisodeDownloads::State::downloading);
    EXPECT_EQ(button->property("label").toString(), tr("episode_download_cancel"));
    EXPECT_TRUE(test_util::findItem(button, QStringLiteral("episodeDownloadRing"))->isVisible());
    ASSERT_TRUE(app.waitFor([&] { return downloads.stateOf(song) == EpisodeDownloads::State::downloaded; }));
    // The label gets its own wait, as the button may follow the service's state a moment later.
    ASSERT_TRUE(
        app.waitFor([&] { return button->property("label").toString() == tr("episode_download_delete"); }));
    EXPECT_FALSE(test_util::findItem(button, QStringLiteral("episodeDownloadRing"))->isVisible());
    const QString subtitle =
        test_util::findItem(second, QStringLiteral("episodeDuration"))->property("text").toString();
    // Only part of the subtitle is compared, because the line can hold other text as well.
    EXPECT_TRUE(subtitle.contains(tr("episode_downloaded"))) << subtitle.toStdString();
    EXPECT_TRUE(app.text(QStringLiteral("snackBarText")).contains(song.title));
    app.screenshot("podcast_episode_downloaded_urdu.png");

    // Enter plays it from the disk: the host is asked for nothing more.
    const int asked = server.hits(QStringLiteral("/media/"));
    app.press(Qt::Key_Return);
    AudioEngine& engine = PlayerService::instance().audioHandler()->player();
    // Waiting for ready as well as playing lets the source load before its address and the
    // server's count are compared.
    ASSERT_TRUE(app.waitFor(
        [&] { return engine.playing() && engine.processingState() == ProcessingState::ready; }, 30s));
    EXPECT_EQ(engine.uri().toLocalFile(), *downloads.localFileFor(song));
    EXPECT_EQ(server.hits(QStringLiteral("/media/")), asked);

    // A click deletes it.
    app.click(button);
    ASSERT_TRUE(app.waitFor([&] { return button->property("label").toString() == tr("episode_download"); }));
    EXPECT_FALSE(downloads.localFileFor(song));
    EXPECT_TRUE(QDir(downloads.folder()).isEmpty());
    // The player service is shared, so playback is stopped before the test ends.
    test_util::run(PlayerService::instance().stop());
}
