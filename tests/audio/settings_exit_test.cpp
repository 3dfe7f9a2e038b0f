// SPDX-License-Identifier: GPL-3.0-or-later
// Leaving through the settings page's exit button: playback ends with the song and its position
// stored, and only then is the window asked to close.
#include "screens/settings_screen_state.h"
#include "services/player_service.h"

#include "audio_test_helpers.h"
#include "platform/platform.h"
#include "services/local_music_service.h"
#include "support/fake_launchers.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

/// Notes what the store held when the window was asked to close.
class RecordingCloser : public WindowCloser {
public:
    std::optional<int64_t> positionAtClose;
    // Starts as true, like the empty position above, so that a close request that never came
    // cannot pass for a correct one.
    bool playingAtClose = true;
    int requests = 0;
    // The values are read inside the call, because looking after the exit could not show whether
    // the stop and the save came before the close or after it.
    void requestClose() override {
        ++requests;
        positionAtClose = Platform::instance().preferences().getInt(QStringLiteral("last_played_position"));
        playingAtClose = PlayerService::instance().player()->playing();
    }
};

} // namespace

TEST(SettingsExit, stopsKeepingThePositionThenClosesTheWindow) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    Platform::instance().preferencesImpl = std::make_unique<MemoryPreferencesStore>();
    auto owned = std::make_unique<RecordingCloser>();
    // Taken before ownership moves to Platform; it stays valid until the saved closer is put back
    // at the end.
    RecordingCloser* closer = owned.get();
    std::unique_ptr<WindowCloser> saved = std::move(Platform::instance().windowCloserImpl);
    Platform::instance().windowCloserImpl = std::move(owned);
    PlayerService& service = PlayerService::instance();
    // PlayerService is shared by the whole process, so a handler that is already attached is kept.
    if (!service.isAttached())
        run(service.attachHandler(new KorvaneAudioHandler()));

    const QString path = home.filePath(QStringLiteral("song.wav"));
    ASSERT_TRUE(QFile::link(Tones::instance().get(QStringLiteral("wav"), 4000), path));
    const Song song{.id = LocalMusicService::_stableId(path),
                    .title = QStringLiteral("song"),
                    .artist = QStringLiteral("<unknown>"),
                    .data = path,
                    .uri = path};
    run(service.playQueue({song}, 0));
    ASSERT_TRUE(spinUntil([&] { return service.player()->position() > 1500ms; }));

    SettingsScreenState settings;
    run(settings._exitApp());
    EXPECT_EQ(closer->requests, 1);
    EXPECT_FALSE(closer->playingAtClose);
    ASSERT_TRUE(closer->positionAtClose.has_value());
    // Playback was past 1500 ms before the exit, so a position reset to 0 by the stop, or one
    // saved early in the song, fails here.
    EXPECT_GE(*closer->positionAtClose, 1500);
    EXPECT_EQ(Platform::instance().preferences().getInt(QStringLiteral("last_played_song_id")), song.id);
    // Puts the earlier closer back for later tests and destroys the recording one, so closer must
    // not be used after this.
    Platform::instance().windowCloserImpl = std::move(saved);
}
