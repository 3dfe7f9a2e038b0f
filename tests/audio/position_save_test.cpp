// SPDX-License-Identifier: GPL-3.0-or-later
// What a playback position save costs the store: one light write of the song and position together.
#include "services/player_service.h"

#include "audio_test_helpers.h"
#include "platform/platform.h"
#include "services/local_music_service.h"

#include "support/fresh_state.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

/// Remembers every write made to it: which keys went together and how durable it was asked to be.
class WriteRecordingStore : public MemoryPreferencesStore {
public:
    struct Write {
        QStringList keys;
        Durability durability;
    };
    // A single-key write is recorded as its own entry with full durability, so a save that stored
    // the song and the position one after the other would leave two entries and fail the key
    // comparison in the test.
    bool set(const QString& key, const PrefValue& value) override {
        if (!_inBatch)
            writes.append({{key}, Durability::full});
        return MemoryPreferencesStore::set(key, value);
    }
    bool setMany(const QList<QPair<QString, PrefValue>>& values, Durability durability) override {
        // The record keeps the keys in the order the caller gave them and is added before the base
        // class does the storing, so it exists whatever result comes back.
        Write w{{}, durability};
        for (const auto& kv : values)
            w.keys << kv.first;
        writes.append(w);
        _inBatch = true;
        const bool ok = MemoryPreferencesStore::setMany(values, durability);
        _inBatch = false;
        return ok;
    }
    QList<Write> writes;

private:
    // True only while the base class handles a batch, so that if it stores through the virtual
    // set(), the keys are not recorded a second time.
    bool _inBatch = false;
};

} // namespace

TEST(PositionSave, eachSaveIsOneLightWriteOfSongAndPosition) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("USERPROFILE");
    WriteRecordingStore* store = &test_util::freshState(std::make_unique<WriteRecordingStore>());
    auto* handler = new KorvaneAudioHandler();
    PlayerService& service = PlayerService::instance();
    run(service.attachHandler(handler));

    const QString path = home.filePath(QStringLiteral("song.wav"));
    ASSERT_TRUE(QFile::link(Tones::instance().get(QStringLiteral("wav"), 4000), path));
    const Song song{.id = LocalMusicService::_stableId(path),
                    .title = QStringLiteral("song"),
                    .artist = QStringLiteral("<unknown>"),
                    .data = path,
                    .uri = path};
    run(service.playQueue({song}, 0));
    // Waiting past 2200 ms leaves room for throttled saves between the start and the pause, and
    // pausing here is still well before the end of the 4000 ms tone.
    ASSERT_TRUE(spinUntil([&] { return service.player()->position() > 2200ms; }));
    run(service.togglePlayPause());

    const QStringList pair = {QStringLiteral("last_played_song_id"), QStringLiteral("last_played_position")};
    int saves = 0;
    for (const auto& w : std::as_const(store->writes)) {
        // Only writes with neither key are skipped. A write with just one of them still counts as
        // a save and then fails the comparison, which also rejects extra keys or another order.
        if (!w.keys.contains(pair[0]) && !w.keys.contains(pair[1]))
            continue;
        ++saves;
        EXPECT_EQ(w.keys, pair) << "a save writes the song and its position in one write";
        EXPECT_EQ(w.durability, PreferencesStore::Durability::light);
    }
    EXPECT_GE(saves, 3) << "play, throttled position saves and pause";
    EXPECT_EQ(store->getInt(pair[0]), song.id);
    // The player is paused by now, so its position stands still and can be compared with the last
    // stored value, give or take 5 ms.
    EXPECT_NEAR(double(*store->getInt(pair[1])), double(service.player()->position().count()), 5.0);
}
