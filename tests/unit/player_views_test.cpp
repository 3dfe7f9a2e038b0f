// SPDX-License-Identifier: GPL-3.0-or-later
// Each test runs in its own process (ctest), so the process-wide player service starts fresh.
#include "audio/audio_engine.h"
#include "platform/platform.h"
#include "screens/mini_player_state.h"
#include "screens/player_screen_state.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"
#include "widgets/beat_sync_glow_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using test_util::run;
using test_util::spinUntil;

namespace {

// Milliseconds are cut to whole seconds, not rounded, so 59999 gives 00:59. The minutes wrap at 60
// and the hour is dropped: 3930000 ms is 65 min 30 s and reads 05:30.
TEST(PlayerScreenFormat, minutesAndSecondsWithoutHours) {
    const std::vector<std::pair<int64_t, const char*>> cases = {
        {0, "00:00"},       {999, "00:00"},     {1000, "00:01"},    {59999, "00:59"},   {60000, "01:00"},
        {605000, "10:05"},  {3599000, "59:59"}, {3600000, "00:00"}, {3720000, "02:00"}, // 1 h 2 min
        {3930000, "05:30"},                                                             // 1 h 05 min 30 s
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(PlayerScreenState::_formatDuration(ms), QString::fromLatin1(text)) << ms;
}

// Fixes every field except the kind and the length, so a difference between two progress cases can
// come only from those two and from the other arguments.
Song songOf(SongSourceKind kind, int64_t duration) {
    return Song{.id = 7,
                .title = QStringLiteral("t"),
                .artist = QStringLiteral("a"),
                .duration = duration,
                .data = QStringLiteral("/m/t.mp3"),
                .uri = QStringLiteral("/m/t.mp3"),
                .sourceKind = kind};
}

// Radio streams even when a length is known, a podcast only while it has none, and a local file
// never does.
TEST(PlayerScreenProgress, durationStreamingAndSliderValues) {
    // Ordered comparisons with NaN are false, so a plain min/max clamp can let it through to the
    // slider. The last case expects 0 instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        SongSourceKind kind;
        int64_t songDuration;
        // Empty while the engine has no length; the song's own length is used then. A known engine
        // length wins, as with 200000 over 90000.
        std::optional<int64_t> engineDuration;
        int64_t position;
        // Replaces the position while set, and is clamped to the same range.
        std::optional<double> drag;
        // In the order streaming, duration, max, value. With a duration of 0, max becomes 1 so the
        // slider keeps a valid range, yet value stays 0: position 400 in a zero-length file gives
        // 0, not 1.
        PlayerScreenState::Progress expected;
    };
    using K = SongSourceKind;
    const std::vector<Case> cases = {
        {"local, nothing known yet: max 1", K::local, 0, std::nullopt, 0, {}, {false, 0, 1, 0}},
        {"local, engine length wins", K::local, 90000, 200000, 50000, {}, {false, 200000, 200000, 50000}},
        {"local, the song's length until the engine knows",
         K::local,
         180000,
         std::nullopt,
         60000,
         {},
         {false, 180000, 180000, 60000}},
        {"position past the end is clamped",
         K::local,
         180000,
         std::nullopt,
         250000,
         {},
         {false, 180000, 180000, 180000}},
        {"negative position is clamped", K::local, 0, 1000, -5, {}, {false, 1000, 1000, 0}},
        {"local of zero length keeps the slider", K::local, 0, 0, 400, {}, {false, 0, 1, 0}},
        {"radio streams", K::radio, 0, std::nullopt, 5000, {}, {true, 0, 1, 0}},
        {"radio streams even with a length", K::radio, 0, 30000, 5000, {}, {true, 30000, 30000, 5000}},
        {"podcast without length streams", K::podcast, 0, std::nullopt, 0, {}, {true, 0, 1, 0}},
        {"podcast with length has a slider",
         K::podcast,
         3600000,
         std::nullopt,
         61000,
         {},
         {false, 3600000, 3600000, 61000}},
        {"the drag wins over the position",
         K::local,
         0,
         200000,
         1000,
         12345.5,
         {false, 200000, 200000, 12345.5}},
        {"a drag past the end is clamped",
         K::local,
         0,
         200000,
         1000,
         999999.0,
         {false, 200000, 200000, 200000}},
        {"a drag that is no number counts as 0", K::local, 0, 200000, 1000, nan, {false, 200000, 200000, 0}},
    };
    for (const Case& c : cases) {
        const auto p = PlayerScreenState::_progressFor(songOf(c.kind, c.songDuration), c.engineDuration,
                                                       c.position, c.drag);
        EXPECT_EQ(p.streaming, c.expected.streaming) << c.what;
        EXPECT_EQ(p.duration, c.expected.duration) << c.what;
        EXPECT_DOUBLE_EQ(p.max, c.expected.max) << c.what;
        EXPECT_DOUBLE_EQ(p.value, c.expected.value) << c.what;
    }
}

// The result is position / duration held within 0 to 1. Only an unknown length counts as 1000 ms,
// so 500 gives 0.5 and 1500 is cut to 1. A known length of 0 is not replaced: 10 / 0 is infinite
// and ends at 1.
TEST(MiniPlayerProgress, positionOverDurationWithOneSecondWhenUnknown) {
    const std::vector<std::tuple<int64_t, std::optional<int64_t>, double>> cases = {
        {0, std::nullopt, 0.0},
        {500, std::nullopt, 0.5},
        {1500, std::nullopt, 1.0},
        {30000, 60000, 0.5},
        {70000, 60000, 1.0},
        {-10, 1000, 0.0},
        {0, 0, 0.0}, // 0 / 0 is no number
        {10, 0, 1.0},
    };
    for (const auto& [position, duration, expected] : cases)
        EXPECT_DOUBLE_EQ(MiniPlayerState::_progressValue(position, duration), expected)
            << position << " / " << (duration ? *duration : -1);
}

TEST(BeatSyncGlowMath, breathsAndLayers) {
    using B = BeatSyncGlowState::Breath;
    // The first argument sets the peak as 0.5 + r / 2; the others are added to a 900 ms rise and a
    // 1100 ms fall. So 0.5, 350, 500 gives 0.75, 1250, 1600.
    EXPECT_EQ(BeatSyncGlowState::_breathFor(0.0, 0, 0), (B{0.5, 900, 1100}));
    EXPECT_EQ(BeatSyncGlowState::_breathFor(0.5, 350, 500), (B{0.75, 1250, 1600}));
    EXPECT_EQ(BeatSyncGlowState::_breathFor(0.999, 699, 999), (B{0.9995, 1599, 2099}));

    EXPECT_FALSE(BeatSyncGlowState::_layersFor(0.0, 40, 8).visible);
    // A glow this faint is already hidden, so the cut-off lies above zero.
    EXPECT_FALSE(BeatSyncGlowState::_layersFor(0.03, 40, 8).visible);
    // Everything scales with the value. The outer layer has opacity 0.55 * 0.5 and blur 40 * 0.5;
    // the inner one has opacity 0.9 * 0.5 and only 0.35 of the blur and spread, so 40 * 0.35 * 0.5
    // = 7.
    const auto half = BeatSyncGlowState::_layersFor(0.5, 40, 8);
    ASSERT_TRUE(half.visible);
    EXPECT_DOUBLE_EQ(half.outer.opacity, 0.275);
    EXPECT_DOUBLE_EQ(half.outer.blur, 20);
    EXPECT_DOUBLE_EQ(half.outer.spread, 4);
    EXPECT_DOUBLE_EQ(half.inner.opacity, 0.45);
    EXPECT_DOUBLE_EQ(half.inner.blur, 7);
    EXPECT_DOUBLE_EQ(half.inner.spread, 1.4);
    // Another blur and spread leave the opacities depending on the value alone.
    const auto full = BeatSyncGlowState::_layersFor(1.0, 70, 20);
    EXPECT_DOUBLE_EQ(full.outer.opacity, 0.55);
    EXPECT_DOUBLE_EQ(full.inner.opacity, 0.9);
    EXPECT_DOUBLE_EQ(full.outer.blur, 70);
    EXPECT_DOUBLE_EQ(full.inner.spread, 7);
}

/// The real player service with a handler whose engine has nothing loaded: play and pause still flip
/// its playing flag, which is all the glow follows.
class BeatSyncGlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_util::freshState();
        // The service outlives a single test, so when several run in one process the handler
        // already attached is kept.
        if (!PlayerService::instance().isAttached())
            run(PlayerService::instance().attachHandler(new KorvaneAudioHandler()));
        // Each test starts paused, so its own play() is a real change.
        engine()->pause();
    }
    static AudioEngine* engine() { return PlayerService::instance().player(); }
    // Makes every draw return r, so a breath can be worked out beforehand: 0.5 gives peak 0.75, a
    // 1250 ms rise and a 1600 ms fall.
    static std::function<double()> fixed(double r) {
        return [r] { return r; };
    }
};

TEST_F(BeatSyncGlowTest, breathesWhilePlayingWithLightingOnAndFadesWhenTurnedOff) {
    run(PlayerFXService::instance().setBeatSyncLighting(true));
    BeatSyncGlowState glow;
    glow.setBlurRadius(40);
    glow.setSpread(8);
    // Must come before play(), because the first breath is drawn as soon as playing starts.
    glow.setRandomSource(fixed(0.5));
    EXPECT_FALSE(glow.active()) << "lighting on but paused: no glow";
    EXPECT_EQ(glow.phase(), BeatSyncGlowState::Phase::idle);
    EXPECT_FALSE(glow.glowVisible());

    engine()->play();
    // No event loop runs between play() and these checks, so the glow has to react within the call
    // itself.
    EXPECT_TRUE(glow.active());
    EXPECT_EQ(glow.phase(), BeatSyncGlowState::Phase::rising);
    EXPECT_DOUBLE_EQ(glow.target(), 0.75);
    EXPECT_EQ(glow.phaseDuration(), 1250);

    // An assertion, since the checks below mean nothing unless the rise has ended.
    ASSERT_TRUE(spinUntil([&] { return glow.phase() == BeatSyncGlowState::Phase::falling; }));
    EXPECT_DOUBLE_EQ(glow.target(), BeatSyncGlowState::lowPoint);
    EXPECT_EQ(glow.phaseDuration(), 1600);
    EXPECT_TRUE(glow.glowVisible());
    EXPECT_NEAR(glow.outerOpacity(), 0.55 * glow.value(), 1e-9);

    // The next breath draws new numbers.
    glow.setRandomSource(fixed(0.0));
    // The fall already had its target and length, so the new source shows only from the next rise:
    // 0.0 gives the smallest breath.
    ASSERT_TRUE(spinUntil([&] { return glow.phase() == BeatSyncGlowState::Phase::rising; }));
    EXPECT_DOUBLE_EQ(glow.target(), 0.5);
    EXPECT_EQ(glow.phaseDuration(), 900);

    // Switched off in mid-rise, the glow leaves the breath at once but fades to zero before it
    // becomes idle.
    run(PlayerFXService::instance().setBeatSyncLighting(false));
    EXPECT_FALSE(glow.active());
    EXPECT_EQ(glow.phase(), BeatSyncGlowState::Phase::fading);
    EXPECT_DOUBLE_EQ(glow.target(), 0.0);
    EXPECT_EQ(glow.phaseDuration(), BeatSyncGlowState::fadeOutMs);
    ASSERT_TRUE(spinUntil([&] { return glow.phase() == BeatSyncGlowState::Phase::idle; }));
    EXPECT_DOUBLE_EQ(glow.value(), 0.0);
    EXPECT_FALSE(glow.glowVisible());
    engine()->pause();
}

TEST_F(BeatSyncGlowTest, pauseFadesTheMiniPlayerGlowButDropsTheArtworkGlowAtOnce) {
    run(PlayerFXService::instance().setBeatSyncLighting(true));
    BeatSyncGlowState mini;
    BeatSyncGlowState artwork;
    artwork.setDropWhenPaused(true);
    engine()->play();
    // Both must be clearly lit first, or the artwork's drop to 0 would prove nothing. Peaks are at
    // least 0.5, so even the smallest breath passes 0.2.
    ASSERT_TRUE(spinUntil([&] { return mini.value() > 0.2 && artwork.value() > 0.2; }));

    engine()->pause();
    EXPECT_FALSE(artwork.enginePlaying());
    EXPECT_EQ(artwork.value(), 0.0);
    EXPECT_EQ(artwork.phase(), BeatSyncGlowState::Phase::idle);
    // Checked before any event loop runs, so the fade has begun but the value has not yet reached
    // zero.
    EXPECT_EQ(mini.phase(), BeatSyncGlowState::Phase::fading);
    EXPECT_GT(mini.value(), 0.0);

    // Playing again starts a fresh breath from nothing.
    engine()->play();
    EXPECT_EQ(artwork.phase(), BeatSyncGlowState::Phase::rising);
    engine()->pause();
}

TEST_F(BeatSyncGlowTest, offScreenStopsAfterThePhaseAndResumesWhenShown) {
    run(PlayerFXService::instance().setBeatSyncLighting(true));
    BeatSyncGlowState glow;
    glow.setOnScreen(false);
    engine()->play();
    // active() follows the lighting setting and the playing flag, not visibility; being off screen
    // only holds back the breathing.
    EXPECT_TRUE(glow.active());
    EXPECT_EQ(glow.phase(), BeatSyncGlowState::Phase::idle) << "nothing breathes off screen";
    // Showing the glow must start the breath by itself, since no new play() follows.
    glow.setOnScreen(true);
    EXPECT_EQ(glow.phase(), BeatSyncGlowState::Phase::rising);
    engine()->pause();
}

} // namespace
