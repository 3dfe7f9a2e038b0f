// SPDX-License-Identifier: GPL-3.0-or-later
// The audio FX sheet, the custom equalizer and the Studio page, down to the handler and the effects
// service. Each test runs in its own process (ctest), so the process-wide player service starts fresh.
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "screens/studio_screen_state.h"
#include "services/audio_handler.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"
#include "widgets/audio_fx_sheet_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using test_util::run;
using test_util::spinUntil;

namespace {

using Gains = QList<double>;

TEST(AudioFxSheetMath, initialPresetBoostStepsAndGainTexts) {
    struct PresetCase {
        Gains custom;
        const char* preset;
    };
    // A small deviation per band is forgiven: 6.05 in the last band still reads as Rock, 6.2 turns
    // it into Custom. All zeros give Balanced, not Flat, and a list with too few bands matches no
    // preset.
    for (const PresetCase& c :
         {PresetCase{{0, 0, 0, 0, 0}, "Balanced"}, PresetCase{{5, 2, -2, 3, 6.05}, "Rock"},
          PresetCase{{5, 2, -2, 3, 6.2}, "Custom"}, PresetCase{{8, 5, 0, -2, -4}, "Bass Boost"},
          PresetCase{{-2, -1, 6, 4, 1.1}, "Vocal"}, PresetCase{{0.1, 0, 0, 0, -0.1}, "Balanced"},
          PresetCase{{1, 2}, "Custom"}})
        EXPECT_EQ(AudioFxSheetState::_initialPreset(c.custom), QString::fromLatin1(c.preset)) << c.preset;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct BoostCase {
        double asked, snapped;
        const char* text;
    };
    // The boost is rounded to tenths and held between 0.5 and 2.0: 1.13 becomes 1.1, 3.0 becomes
    // 2.0 and 0.1 becomes 0.5. NaN falls back to the normal 1.0.
    for (const BoostCase& c :
         {BoostCase{1.5, 1.5, "150%"}, BoostCase{0.5, 0.5, "50%"}, BoostCase{0.55, 0.6, "60%"},
          BoostCase{0.7, 0.7, "70%"}, BoostCase{1.13, 1.1, "110%"}, BoostCase{3.0, 2.0, "200%"},
          BoostCase{0.1, 0.5, "50%"}, BoostCase{nan, 1.0, "100%"}}) {
        EXPECT_NEAR(AudioFxSheetState::snapBoost(c.asked), c.snapped, 1e-12) << c.asked;
        EXPECT_EQ(AudioFxSheetState::boostTextFor(AudioFxSheetState::snapBoost(c.asked)),
                  QString::fromLatin1(c.text));
    }
    // One decimal is always shown. -0.04 rounds to zero and must lose its sign, or the label would
    // read "-0.0 dB".
    for (const auto& [db, text] : std::vector<std::pair<double, const char*>>{
             {-3.5, "-3.5 dB"}, {0.0, "0.0 dB"}, {-0.04, "0.0 dB"}, {4.0, "4.0 dB"}, {15.0, "15.0 dB"}})
        EXPECT_EQ(CustomEqualizerState::gainTextFor(db), QString::fromLatin1(text)) << db;

    // The chips: every preset in order, "Flat" without a label.
    AudioFxSheetState sheet;
    QStringList names, labels;
    for (const QVariant& p : sheet.presets()) {
        names << p.toMap().value(QStringLiteral("name")).toString();
        labels << p.toMap().value(QStringLiteral("labelKey")).toString();
    }
    EXPECT_EQ(names, (QStringList{"Balanced", "Flat", "Bass Boost", "Rock", "Pop", "Vocal", "Custom"}));
    EXPECT_EQ(labels, (QStringList{"eq_balanced", "", "eq_bass_boost", "eq_rock", "eq_pop", "eq_vocal",
                                   "eq_custom"}));
}

/// The real player service with a handler whose engine has nothing loaded.
class AudioFxViews : public ::testing::Test {
protected:
    // Brings the stored state, the volume and the gains back to neutral before each test. The
    // player service is process-wide, so a handler is attached only if there is none yet.
    void SetUp() override {
        test_util::freshState();
        if (!PlayerService::instance().isAttached())
            run(PlayerService::instance().attachHandler(new KorvaneAudioHandler()));
        // Comes before the tests touch the effects service, which passes gains on to this handler.
        PlayerFXService::instance().setAudioHandler(handler());
        handler()->setVolume(1.0);
        run(handler()->applyEqualizerGains({0, 0, 0, 0, 0}));
    }
    // The effects service outlives the fixture, so it is detached from the handler here.
    void TearDown() override { PlayerFXService::instance().setAudioHandler(nullptr); }
    static KorvaneAudioHandler* handler() { return PlayerService::instance().audioHandler(); }
};

TEST_F(AudioFxViews, presetsAndCustomGainsReachTheHandler) {
    PlayerFXService& fx = PlayerFXService::instance();
    // Stored before the sheet is built, because the sheet picks its first preset from the stored
    // gains. Five ones match no named preset, hence "Custom".
    run(fx.saveCustomEqualizerGains({1, 1, 1, 1, 1}));
    AudioFxSheetState sheet;
    EXPECT_EQ(sheet.selectedPreset(), QStringLiteral("Custom"));

    // Clicks can only be counted on the desktop implementation; with another one the cast gives
    // null and that check is skipped.
    auto* haptics = dynamic_cast<DesktopHaptics*>(&Platform::instance().haptics());
    const int clicks = haptics ? haptics->count(Haptics::Kind::selection) : 0;
    sheet.selectPreset(QStringLiteral("Bass Boost"));
    EXPECT_EQ(sheet.selectedPreset(), QStringLiteral("Bass Boost"));
    EXPECT_EQ(handler()->eqGains(), (Gains{8, 5, 0, -2, -4}));
    EXPECT_EQ(fx.customEqualizerGains(), (Gains{1, 1, 1, 1, 1})) << "a preset leaves the custom gains alone";
    if (haptics) {
        EXPECT_GT(haptics->count(Haptics::Kind::selection), clicks);
    }
    // "Custom" has no fixed gains of its own: choosing it sends the stored ones, which the Bass
    // Boost before it left untouched.
    sheet.selectPreset(QStringLiteral("Custom"));
    EXPECT_EQ(handler()->eqGains(), (Gains{1, 1, 1, 1, 1}));
    // An unknown name changes nothing, so the previous choice stays.
    sheet.selectPreset(QStringLiteral("No Such Preset"));
    EXPECT_EQ(sheet.selectedPreset(), QStringLiteral("Custom"));

    // The custom equalizer: the 910 Hz band to +4 dB sends all five gains and selects "Custom".
    sheet.selectPreset(QStringLiteral("Rock"));
    CustomEqualizerState eq;
    eq.setInitialGains(fx.customEqualizerGains());
    // The equalizer does not know the sheet; this connection carries its gains there. The sheet
    // then selects "Custom", stores the gains and passes them to the handler, all before setGain()
    // returns.
    QObject::connect(&eq, &CustomEqualizerState::gainsEdited, &sheet, &AudioFxSheetState::applyCustomGains);
    // Created after the initial gains were set, so it counts only the edits that follow.
    QSignalSpy edits(&eq, &CustomEqualizerState::gainsEdited);
    eq.setGain(2, 4.0);
    EXPECT_EQ(eq.gainText(2), QStringLiteral("4.0 dB"));
    // Stops the test here if nothing was sent, since last() must not be called on an empty list.
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.last().first().value<Gains>(), (Gains{1, 1, 4, 1, 1}));
    EXPECT_EQ(sheet.selectedPreset(), QStringLiteral("Custom"));
    EXPECT_EQ(handler()->eqGains(), (Gains{1, 1, 4, 1, 1}));
    EXPECT_EQ(fx.customEqualizerGains(), (Gains{1, 1, 4, 1, 1}));
    eq.setGain(0, 40);
    EXPECT_EQ(eq.gains()[0], 15.0) << "a band ends at +15 dB";
    eq.setGain(7, 1); // no such band
    // Two edits so far: band 2, and band 0 held at 15. The band that does not exist sent nothing.
    EXPECT_EQ(edits.count(), 2);

    // Reset sends five zeros; the sheet keeps "Custom" until it is opened again, then "Balanced".
    eq.reset();
    EXPECT_EQ(edits.last().first().value<Gains>(), (Gains{0, 0, 0, 0, 0}));
    EXPECT_EQ(handler()->eqGains(), (Gains{0, 0, 0, 0, 0}));
    EXPECT_EQ(sheet.selectedPreset(), QStringLiteral("Custom"));
    // A new sheet reads the stored gains again, so this also shows that the reset was stored and
    // not only sent to the handler.
    EXPECT_EQ(AudioFxSheetState().selectedPreset(), QStringLiteral("Balanced"));
    // Missing bands start at 0.
    CustomEqualizerState partial;
    partial.setInitialGains({2, 3});
    EXPECT_EQ(partial.gains(), (Gains{2, 3, 0, 0, 0}));
}

// The slider and the desktop's volume are one value, whichever side moves it.
TEST_F(AudioFxViews, theBoostSliderAndTheDesktopVolumeFollowEachOther) {
    handler()->setVolume(1.7);
    AudioFxSheetState sheet;
    EXPECT_DOUBLE_EQ(sheet.volumeBoost(), 1.7) << "the sheet opens at the boost in effect";
    EXPECT_EQ(sheet.boostText(), QStringLiteral("170%"));

    QSignalSpy shown(&sheet, &AudioFxSheetState::volumeBoostChanged);
    // The handler may be quieter than the slider can show. The slider then rests at its lower end.
    handler()->setVolume(0.3); // below the slider: it rests at 50 %
    EXPECT_DOUBLE_EQ(sheet.volumeBoost(), 0.5);
    // At least one signal is asked for, not an exact number, because one volume change may be
    // announced more than once.
    EXPECT_GE(shown.count(), 1);

    // Snapped first, then sent: 1.53 becomes 1.5 on the sheet and in the handler alike.
    sheet.setBoost(1.53);
    EXPECT_DOUBLE_EQ(sheet.volumeBoost(), 1.5);
    EXPECT_DOUBLE_EQ(handler()->volumeBoost(), 1.5);
    EXPECT_DOUBLE_EQ(handler()->volume(), 1.5);
    sheet.setBoost(9);
    EXPECT_DOUBLE_EQ(handler()->volumeBoost(), 2.0);
    EXPECT_EQ(sheet.boostText(), QStringLiteral("200%"));
    // The boost is stored as the player's volume, and what is stored is the limited 2.0, not the 9
    // asked for.
    EXPECT_EQ(Platform::instance().preferences().getDouble(QStringLiteral("player_volume")), 2.0);
}

TEST_F(AudioFxViews, theStudioPageSwitchesThroughTheEffectsService) {
    PlayerFXService& fx = PlayerFXService::instance();
    StudioScreenState studio;
    QSignalSpy orbit(&studio, &StudioScreenState::orbit8dChanged);
    studio.toggleOrbit();
    EXPECT_TRUE(studio.orbit8d());
    EXPECT_TRUE(fx.orbitRunning());
    studio.toggleOrbit();
    EXPECT_FALSE(studio.orbit8d());
    EXPECT_FALSE(fx.orbitRunning());
    // One signal for each toggle, with no extra one coming back from the effects service.
    EXPECT_EQ(orbit.count(), 2);

    // The chip shows the new preset at once; the handler's speed follows.
    studio.selectPreset(1);
    EXPECT_EQ(studio.preset(), 1);
    EXPECT_EQ(fx.preset(), AudioPreset::slowedReverb);
    // The speed reaches the player later, through the event loop, so the test waits for it instead
    // of reading it at once.
    EXPECT_TRUE(spinUntil([&] { return handler()->player().speed() == 0.85; }));
    // There is no preset 7; the choice stays at 1.
    studio.selectPreset(7);
    EXPECT_EQ(studio.preset(), 1);
    studio.selectPreset(0);
    EXPECT_TRUE(spinUntil([&] { return handler()->player().speed() == 1.0; }));

    studio.setBeatSyncLighting(true);
    EXPECT_TRUE(spinUntil([&] { return fx.visualizerActive(); }));
    EXPECT_TRUE(studio.beatSyncLighting());
    EXPECT_EQ(Platform::instance().preferences().getBool(QStringLiteral("beatSyncLighting")), true);
    EXPECT_TRUE(fx.backgroundBoosted()) << "without following the music the backgrounds are lively";

    // Following the music: the backgrounds wait for the bass; the choice is stored.
    studio.setFollowMusic(true);
    EXPECT_TRUE(studio.followMusic());
    EXPECT_EQ(Platform::instance().preferences().getBool(pref_keys::beatSyncFollowMusic.text()), true);
    // Nothing is loaded in the engine, so no bass arrives and the backgrounds stay calm, although
    // the beat lighting is still on.
    EXPECT_FALSE(fx.backgroundBoosted());
    // Stands for a restart: after the reset, init() has to bring the choice back.
    fx.resetForTest();
    run(fx.init());
    EXPECT_TRUE(fx.followMusic()) << "kept for the next start";
}

TEST(MusicLevelSmoothing, risesQuicklyFallsSlowlyAndStaysInRange) {
    double level = 0;
    // Each result is fed back in as the next starting level, as with a run of music events. If
    // every step closed the same share of the gap, about 0.54 would be needed to pass 0.9, as
    // 0.46³ leaves 0.097.
    for (int i = 0; i < 3; ++i)
        level = PlayerFXService::smoothLevel(level, 1.0);
    EXPECT_GT(level, 0.9) << "three events (0.15 s) are enough to swell";
    double falling = level;
    for (int i = 0; i < 3; ++i)
        falling = PlayerFXService::smoothLevel(falling, 0.0);
    // Falling at the rate needed for the rise would leave less than 0.1 after three steps, so this
    // holds only with a slower fall.
    EXPECT_GT(falling, 0.3) << "but the glow sinks more slowly than it rises";
    EXPECT_LE(PlayerFXService::smoothLevel(0.5, 7.0), 1.0);
    EXPECT_GE(PlayerFXService::smoothLevel(0.5, -3.0), 0.0);
    // NaN counts as silence. Since the level is fed back in, a single NaN let through would stay
    // in it for good.
    EXPECT_DOUBLE_EQ(PlayerFXService::smoothLevel(0.4, std::numeric_limits<double>::quiet_NaN()),
                     PlayerFXService::smoothLevel(0.4, 0.0));
}

} // namespace
