// SPDX-License-Identifier: GPL-3.0-or-later
// The effects measured on what comes out of the engine, and the handler's effect operations.
#include "audio/audio_backend.h"
#include "audio/desktop_effects_engine.h"
#include "audio_test_helpers.h"
#include "platform/app_settings.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "rendered_audio.h"
#include "services/audio_handler.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"
#include "services/visualizer_service.h"
#include "support/fresh_state.h"
#include "widgets/beat_sync_glow_state.h"

#include <QSignalSpy>
#include <QTimer>

#include <QVariantMap>
#include <gst/gst.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

QString wavSink(const QString& out) {
    return QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"%1\"")
        .arg(out);
}

/// Pink noise, the same samples every time it is read.
QString noiseFile() {
    const QString path = Tones::instance().path(QStringLiteral("noise.wav"));
    if (!QFile::exists(path)) {
        initAudioBackend(QStringLiteral("tests"));
        GError* error = nullptr;
        const QString d = QStringLiteral("audiotestsrc wave=pink-noise num-buffers=100 samplesperbuffer=441 "
                                         "volume=0.25 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! "
                                         "wavenc ! filesink location=\"%1\"")
                              .arg(path);
        GstElement* p = gst_parse_launch(d.toUtf8().constData(), &error);
        gst_element_set_state(p, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(p);
        if (GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                       GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
            gst_message_unref(m);
        gst_object_unref(bus);
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(p);
    }
    return path;
}

QVariant call(const QString& method, QVariantMap args = {}) {
    return run(Platform::instance().channels().invokeMethod(
        QString::fromLatin1(VisualizerService::methodChannel), method, args));
}

/// Renders @p source through a fresh engine after @p effects has set them over the channel.
std::optional<test_audio::WavData> render(const QString& source, const QString& name,
                                          const std::function<void(int session)>& effects) {
    const QString out = Tones::instance().path(name + QStringLiteral(".wav"));
    AppSettings::instance().setOverride(QStringLiteral("audio_sink"), wavSink(out));
    {
        AudioEngine engine;
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
        if (!finish(engine.load(QUrl::fromLocalFile(source))).error.isEmpty())
            return std::nullopt;
        effects(engine.audioSessionId());
        // Preroll already ran the first buffers through the chain, and how many depends on the
        // machine's load: load again, which restarts the file sink, so every rendered sample has
        // the effects set.
        if (!finish(engine.load(QUrl::fromLocalFile(source))).error.isEmpty())
            return std::nullopt;
        engine.play();
        if (!spinUntil([&] { return engine.processingState() == ProcessingState::completed; }, 30s))
            return std::nullopt;
        engine.stop();
    }
    return test_audio::readWav(out);
}

double sample(const test_audio::WavData& w, qint64 frame, int channel) {
    const auto* p = reinterpret_cast<const qint16*>(w.pcm.constData());
    return p[frame * w.channels + channel] / 32768.0;
}

double rms(const test_audio::WavData& w, int channel) {
    double sum = 0;
    for (qint64 i = 0; i < w.frames(); ++i)
        sum += sample(w, i, channel) * sample(w, i, channel);
    return std::sqrt(sum / std::max<qint64>(1, w.frames()));
}

double peak(const test_audio::WavData& w) {
    double m = 0;
    for (qint64 i = 0; i < w.frames(); ++i)
        for (int c = 0; c < w.channels; ++c)
            m = std::max(m, std::abs(sample(w, i, c)));
    return m;
}

/// Power at @p hz in the first channel (Goertzel over the whole signal).
double goertzel(const test_audio::WavData& w, double hz, qint64 from, qint64 to) {
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / w.sampleRate);
    double s1 = 0, s2 = 0;
    for (qint64 i = from; i < to; ++i) {
        const double s = sample(w, i, 0) + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The power of noise around @p hz (±10 %, eleven bins, so one bin's chance value does not decide),
// after the first quarter second: how soon the first buffers leave the chain depends on the machine's
// load, the steady sound does not.
double powerAt(const test_audio::WavData& w, double hz) {
    const qint64 from = std::min<qint64>(w.frames(), w.sampleRate / 4);
    double sum = 0;
    for (int j = -5; j <= 5; ++j)
        sum += goertzel(w, hz * (1 + 0.02 * j), from, w.frames());
    return sum / 11;
}

double db(double powerRatio) {
    return 10 * std::log10(powerRatio);
}

class EffectsAudio : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::instance().channelsImpl = std::make_unique<ChannelRegistry>();
        DesktopEffectsEngine::registerOn(Platform::instance().channels());
        test_util::resetServices();
        DebugLog::clearRecent();
    }
    void TearDown() override {
        test_util::resetServices();
        Platform::instance().channelsImpl = std::make_unique<ChannelRegistry>();
    }
};

} // namespace

// Each band boost raises its own band by about its gain and leaves a far band alone; disableFx
// brings every effect back to a neutral rendering.
TEST_F(EffectsAudio, equalizerBandsLoudnessAndDisableChangeTheRenderedSignal) {
    const QString noise = noiseFile();
    const auto neutral = render(noise, QStringLiteral("neutral"), [](int) {});
    ASSERT_TRUE(neutral.has_value());
    // One clean pass of the source, nothing left over from the first preroll.
    const auto source = test_audio::readWav(noise);
    ASSERT_TRUE(source.has_value());
    EXPECT_NEAR(double(neutral->frames()), double(source->frames()), source->sampleRate * 0.05);
    struct Case {
        int band;
        double farHz;
    };
    for (const Case c : {Case{0, 3600}, Case{2, 14000}, Case{3, 60}, Case{4, 230}}) {
        SCOPED_TRACE(c.band);
        QVariantList gains{0.0, 0.0, 0.0, 0.0, 0.0};
        gains[c.band] = 12.0;
        const auto boosted = render(noise, QStringLiteral("band%1").arg(c.band), [&](int session) {
            EXPECT_EQ(call(QStringLiteral("setEqualizerGains"),
                           {{QStringLiteral("sessionId"), session}, {QStringLiteral("gains"), gains}}),
                      QVariant(true));
        });
        ASSERT_TRUE(boosted.has_value());
        const double hz = DesktopEffectsEngine::bandHz[c.band];
        // The middle bands are peaks (+12 dB at the centre); the outer two are shelves of the engine's
        // equalizer, which reach about half their gain at the corner.
        EXPECT_GT(db(powerAt(*boosted, hz) / powerAt(*neutral, hz)),
                  (c.band == 0 || c.band == 4) ? 4.0 : 9.0);
        EXPECT_NEAR(db(powerAt(*boosted, c.farHz) / powerAt(*neutral, c.farHz)), 0.0, 1.5);
    }

    const auto restored = render(noise, QStringLiteral("restored"), [](int session) {
        call(QStringLiteral("setEqualizerGains"),
             {{QStringLiteral("sessionId"), session},
              {QStringLiteral("gains"), QVariantList{12, -12, 6, 6, 12}}});
        call(QStringLiteral("setLoudnessGain"),
             {{QStringLiteral("sessionId"), session}, {QStringLiteral("gainMb"), 900}});
        call(QStringLiteral("set8dOrbit"), {{QStringLiteral("enabled"), true},
                                            {QStringLiteral("pan"), 0.7},
                                            {QStringLiteral("sessionId"), session}});
        call(QStringLiteral("disableFx"));
    });
    ASSERT_TRUE(restored.has_value());
    for (double hz : {60.0, 910.0, 14000.0})
        EXPECT_NEAR(db(powerAt(*restored, hz) / powerAt(*neutral, hz)), 0.0, 0.2) << hz;
    EXPECT_NEAR(rms(*restored, 1) / rms(*neutral, 1), 1.0, 0.02);
}

TEST_F(EffectsAudio, loudnessGainRaisesTheLevelWithoutClipping) {
    const QString tone = Tones::instance().get(QStringLiteral("wav"), 500, 440); // half scale
    const auto plain = render(tone, QStringLiteral("plain"), [](int) {});
    const auto loud = render(tone, QStringLiteral("loud"), [](int session) {
        EXPECT_EQ(call(QStringLiteral("setLoudnessGain"),
                       {{QStringLiteral("sessionId"), session}, {QStringLiteral("gainMb"), 1200}}),
                  QVariant(true));
    });
    ASSERT_TRUE(plain && loud);
    EXPECT_GT(rms(*loud, 0) / rms(*plain, 0), 1.5);
    EXPECT_LT(peak(*loud), 0.9995); // the limiter keeps the boosted peaks below full scale
    // Without a session a boost is refused and a reset is harmless.
    EXPECT_EQ(call(QStringLiteral("setLoudnessGain"),
                   {{QStringLiteral("sessionId"), 0}, {QStringLiteral("gainMb"), 300}}),
              QVariant(false));
    EXPECT_EQ(call(QStringLiteral("setLoudnessGain"),
                   {{QStringLiteral("sessionId"), 0}, {QStringLiteral("gainMb"), 0}}),
              QVariant(true));
}

TEST_F(EffectsAudio, orbitPanMovesEnergyBetweenChannels) {
    const QString tone = Tones::instance().get(QStringLiteral("wav"), 500, 440);
    struct Case {
        bool enabled;
        double pan;
        double minRightOverLeft, maxRightOverLeft;
    };
    for (const Case c : {Case{true, 1.0, 4.0, 1e9}, Case{true, -1.0, 0.0, 0.25}, Case{false, 1.0, 0.95, 1.05},
                         Case{true, 0.0, 0.95, 1.05}}) {
        SCOPED_TRACE(c.pan);
        const auto wav = render(tone, QStringLiteral("pan"), [&](int session) {
            call(QStringLiteral("set8dOrbit"), {{QStringLiteral("enabled"), c.enabled},
                                                {QStringLiteral("pan"), c.pan},
                                                {QStringLiteral("sessionId"), session}});
        });
        ASSERT_TRUE(wav.has_value());
        const double ratio = rms(*wav, 1) / std::max(1e-9, rms(*wav, 0));
        EXPECT_GE(ratio, c.minRightOverLeft);
        EXPECT_LE(ratio, c.maxRightOverLeft);
    }
}

TEST_F(EffectsAudio, bassLevelEventsArriveWhilePlayingWithinRange) {
    // A real-time sink: levels come about 20 times a second while playing.
    KorvaneAudioHandler handler;
    // 62 Hz, not 60: every 50 ms analysis window then starts at another phase of the tone, so the
    // levels differ from one analysis to the next even through a chain that leaves the tone untouched
    // (at 60 Hz each window holds exactly three periods and every level would be the same).
    const QString bass = Tones::instance().get(QStringLiteral("wav"), 1500, 62, QStringLiteral("bass.wav"));
    QList<double> levels;
    QObject::connect(&VisualizerService::instance(), &VisualizerService::bassLevelChanged, &handler,
                     [&] { levels << VisualizerService::instance().bassLevel(); });
    Song song{.id = 1,
              .title = QStringLiteral("Bass"),
              .artist = QStringLiteral("A"),
              .album = QStringLiteral("B"),
              .duration = 1500,
              .data = bass};
    ASSERT_TRUE(finish(handler.playQueue({song}, 0)).error.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return levels.size() >= 8; }, 20s)) << levels.size();
    for (double l : levels) {
        EXPECT_GE(l, 0.0);
        EXPECT_LE(l, 1.0);
    }
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.5); // a loud 60 Hz tone
    ASSERT_TRUE(finish(handler.stop()).error.isEmpty());
    EXPECT_EQ(VisualizerService::instance().bassLevel(), 0.0);
    EXPECT_GT(DesktopEffectsEngine::bassLevelOf(QList<float>(256, -10.0f), 44100),
              DesktopEffectsEngine::bassLevelOf(QList<float>(256, -50.0f), 44100));
}

TEST_F(EffectsAudio, handlerBoostPresetAndOrbitStep) {
    EXPECT_EQ(KorvaneAudioHandler::boostMillibels(3.0), 1200);
    EXPECT_EQ(KorvaneAudioHandler::boostMillibels(1.1), 120);
    EXPECT_EQ(KorvaneAudioHandler::boostMillibels(1.0), 0);
    EXPECT_EQ(KorvaneAudioHandler::boostMillibels(0.2), 0);
    const double pi = std::numbers::pi;
    struct PanCase {
        double angle, pan;
    };
    for (const PanCase c : {PanCase{0, 0}, PanCase{pi / 2, 1}, PanCase{pi, 0}, PanCase{3 * pi / 2, -1},
                            PanCase{pi / 6, std::pow(0.5, 0.6)}, PanCase{-pi / 6, -std::pow(0.5, 0.6)}})
        EXPECT_NEAR(KorvaneAudioHandler::orbitPan(c.angle), c.pan, 1e-6) << c.angle;

    KorvaneAudioHandler handler;
    const QString tone = Tones::instance().get(QStringLiteral("wav"), 500, 440);
    Song song{.id = 1,
              .title = QStringLiteral("T"),
              .artist = QStringLiteral("A"),
              .album = QStringLiteral("B"),
              .duration = 500,
              .data = tone};
    ASSERT_TRUE(finish(handler.setQueue({song}, 0)).error.isEmpty());
    GstElement* boost = handler.player().element("boost");

    struct BoostCase {
        double asked, stored, volume, factor;
    };
    for (const BoostCase c : {BoostCase{3.0, 2.0, 1.0, std::pow(10.0, 0.6)}, BoostCase{0.2, 0.5, 0.5, 1.0},
                              BoostCase{1.1, 1.1, 1.0, std::pow(10.0, 0.06)}}) {
        ASSERT_TRUE(finish(handler.setVolumeBoost(c.asked)).error.isEmpty());
        EXPECT_DOUBLE_EQ(handler.volumeBoost(), c.stored);
        EXPECT_DOUBLE_EQ(handler.player().volume(), c.volume);
        gdouble v = 0;
        g_object_get(boost, "volume", &v, nullptr);
        EXPECT_NEAR(v, c.factor, 1e-6) << c.asked;
    }

    ASSERT_TRUE(finish(handler.setAudioPreset(QStringLiteral("nightcore"))).error.isEmpty());
    EXPECT_DOUBLE_EQ(handler.player().speed(), 1.25);
    EXPECT_NEAR(handler.player().pitch(), 1.2, 1e-9);
    ASSERT_TRUE(finish(handler.setAudioPreset(QStringLiteral("other"))).error.isEmpty());
    EXPECT_DOUBLE_EQ(handler.player().speed(), 1.0);
    EXPECT_DOUBLE_EQ(handler.player().pitch(), 1.0);

    // Orbit steps: volume swell, and the treble cut behind the listener relative to the custom gains.
    run(PlayerFXService::instance().saveCustomEqualizerGains({1, 1, 1, 1, 1}));
    ASSERT_TRUE(finish(handler.simulateSpatialOrbit(pi / 2)).error.isEmpty());
    EXPECT_NEAR(handler.player().volume(), 0.575, 1e-9);
    EXPECT_EQ(handler.rearCut(), 0.0);
    ASSERT_TRUE(finish(handler.simulateSpatialOrbit(pi)).error.isEmpty());
    EXPECT_NEAR(handler.player().volume(), 0.15, 1e-9);
    ASSERT_EQ(handler.eqGains().size(), 5);
    EXPECT_NEAR(handler.eqGains()[4], 1 - 9.0, 1e-9);
    EXPECT_NEAR(handler.eqGains()[3], 1 - 6.0, 1e-9);
    const QList<double> behind = handler.eqGains();
    ASSERT_TRUE(finish(handler.simulateSpatialOrbit(pi - 0.1)).error.isEmpty()); // dip moves < 0.5 dB
    EXPECT_EQ(handler.eqGains(), behind);
    ASSERT_TRUE(finish(handler.simulateSpatialOrbit(0.1)).error.isEmpty()); // back in front: restored
    EXPECT_EQ(handler.eqGains(), (QList<double>{1, 1, 1, 1, 1}));
    EXPECT_EQ(handler.rearCut(), 0.0);
}

TEST_F(EffectsAudio, orbitClockAdvancesOnlyWhilePlaying) {
    PlayerFXService& fx = PlayerFXService::instance();
    KorvaneAudioHandler handler;
    fx.setAudioHandler(&handler);
    fx.setOrbitInterval(5ms);
    const QString tone = Tones::instance().get(QStringLiteral("wav"), 3000, 440);
    Song song{.id = 1,
              .title = QStringLiteral("T"),
              .artist = QStringLiteral("A"),
              .album = QStringLiteral("B"),
              .duration = 3000,
              .data = tone};
    ASSERT_TRUE(finish(handler.playQueue({song}, 0)).error.isEmpty());
    run(fx.setAudioPreset(AudioPreset::nightcore));

    QSignalSpy ticks(&fx, &PlayerFXService::orbitAdvanced);
    fx.toggle8dOrbit();
    ASSERT_TRUE(fx.orbitRunning());
    ASSERT_TRUE(spinUntil([&] { return ticks.count() >= 3; }, 10s));
    EXPECT_NEAR(ticks.at(2).at(0).toDouble(), 3 * PlayerFXService::orbitStep, 1e-12);

    // Paused: the clock keeps ticking but the phase stays.
    ASSERT_TRUE(finish(handler.pause()).error.isEmpty());
    const double frozen = fx.orbitPhase();
    const int before = ticks.count();
    QTimer probe;
    int probeTicks = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++probeTicks; });
    probe.start(5);
    ASSERT_TRUE(spinUntil([&] { return probeTicks >= 10; }, 10s));
    EXPECT_EQ(fx.orbitPhase(), frozen);
    EXPECT_EQ(ticks.count(), before);

    // Off with nightcore: phase 0, volume 1.0, the preset's pitch kept.
    fx.toggle8dOrbit();
    EXPECT_FALSE(fx.orbitRunning());
    EXPECT_EQ(fx.orbitPhase(), 0.0);
    EXPECT_DOUBLE_EQ(handler.player().volume(), 1.0);
    EXPECT_NEAR(handler.player().pitch(), 1.2, 1e-9);
    fx.setAudioHandler(nullptr);
}

// Effects the user chose before the handler was handed to the effects service (start-up does that
// only after the window shows) reach the engine as soon as it is.
TEST_F(EffectsAudio, effectsChosenBeforeTheHandlerReachItWhenAttached) {
    PlayerFXService& fx = PlayerFXService::instance();
    run(fx.setAudioPreset(AudioPreset::nightcore));
    const QList<double> gains{4.0, 2.0, 0.0, -2.0, -4.0};
    run(fx.saveCustomEqualizerGains(gains));
    KorvaneAudioHandler handler;
    ASSERT_EQ(handler.player().speed(), 1.0);

    fx.setAudioHandler(&handler);
    ASSERT_TRUE(spinUntil([&] { return handler.player().speed() == 1.25 && handler.eqGains() == gains; }));
    EXPECT_NEAR(handler.player().pitch(), 1.2, 1e-9);
    fx.setAudioHandler(nullptr);
}

namespace {

/// A 16-bit stereo WAV of @p seconds whose samples are @p wave (t in seconds) × full scale.
QString writeWav(const QString& name, double seconds, const std::function<double(double)>& wave) {
    constexpr int rate = rendered_audio::kRate;
    return rendered_audio::writeWav(Tones::instance().path(name), qint64(seconds * rate),
                                    [&](qint64 i) { return wave(double(i) / rate); });
}

Song songOf(int64_t id, const QString& path, int ms) {
    return Song{.id = id,
                .title = QStringLiteral("T%1").arg(id),
                .artist = QStringLiteral("A"),
                .album = QStringLiteral("B"),
                .duration = ms,
                .data = path};
}

} // namespace

// Twice the volume on a signal already at full scale: louder, yet the limiter keeps every sample
// below full scale (a clipped sample would read 32767 after the 16-bit sink).
TEST_F(EffectsAudio, twiceTheVolumeOnAFullScaleSignalStaysBelowFullScale) {
    const QString full = writeWav(QStringLiteral("full_scale.wav"), 1.0,
                                  [](double t) { return std::sin(2 * std::numbers::pi * 440 * t); });
    const auto plain = render(full, QStringLiteral("full_plain"), [](int) {});
    const auto loud = render(full, QStringLiteral("full_loud"), [](int session) {
        EXPECT_EQ(call(QStringLiteral("setLoudnessGain"),
                       {{QStringLiteral("sessionId"), session},
                        {QStringLiteral("gainMb"), KorvaneAudioHandler::boostMillibels(2.0)}}),
                  QVariant(true));
    });
    ASSERT_TRUE(plain && loud);
    EXPECT_GT(peak(*plain), 0.99) << "the source really is at full scale";
    EXPECT_GT(rms(*loud, 0), rms(*plain, 0) * 1.05) << "the boost still makes it louder";
    EXPECT_LT(peak(*loud), 0.9995);
}

// The desktop's volume and the boost are one value: MPRIS "Volume" 0.5 … 2 is the boost, lower
// volumes rest the boost at 0.5 and lower the user's own gain; the boost is what loads and the 8D
// orbit come back to, and it is what the next start finds.
TEST_F(EffectsAudio, theDesktopVolumeIsTheBoostAcrossSongsOrbitAndRestarts) {
    test_util::freshState();
    const QString tone = Tones::instance().get(QStringLiteral("wav"), 3000, 440);
    {
        KorvaneAudioHandler handler;
        QSignalSpy changes(&handler, &BaseAudioHandler::volumeChanged);
        struct Case {
            double asked, boost, user, volume;
        };
        for (const Case c : {Case{1.5, 1.5, 1.0, 1.5}, Case{0.7, 0.7, 1.0, 0.7}, Case{0.3, 0.5, 0.6, 0.3},
                             Case{0.0, 0.5, 0.0, 0.0}, Case{5.0, 2.0, 1.0, 2.0}, Case{0.5, 0.5, 1.0, 0.5}}) {
            SCOPED_TRACE(c.asked);
            const int before = changes.count();
            handler.setVolume(c.asked);
            EXPECT_DOUBLE_EQ(handler.volumeBoost(), c.boost);
            EXPECT_DOUBLE_EQ(handler.player().userVolume(), c.user);
            EXPECT_NEAR(handler.volume(), c.volume, 1e-12);
            EXPECT_DOUBLE_EQ(handler.player().volume(), std::min(c.boost, 1.0));
            EXPECT_GT(changes.count(), before);
        }
        // The sheet's boost is the desktop's volume, also after a desktop volume under its range.
        handler.setVolume(0.2);
        const int before = changes.count();
        ASSERT_TRUE(finish(handler.setVolumeBoost(0.8)).error.isEmpty());
        EXPECT_DOUBLE_EQ(handler.volume(), 0.8);
        EXPECT_DOUBLE_EQ(handler.player().userVolume(), 1.0);
        EXPECT_GT(changes.count(), before);

        // A new song does not undo the boost below 100 %.
        ASSERT_TRUE(
            finish(handler.playQueue({songOf(1, tone, 3000), songOf(2, tone, 3000)}, 0)).error.isEmpty());
        ASSERT_TRUE(finish(handler.skipToNext()).error.isEmpty());
        EXPECT_EQ(handler.currentIndex(), 1);
        EXPECT_DOUBLE_EQ(handler.player().volume(), 0.8);

        // The orbit swells under the boost and gives the boost back when it stops.
        PlayerFXService& fx = PlayerFXService::instance();
        fx.setAudioHandler(&handler);
        ASSERT_TRUE(finish(handler.simulateSpatialOrbit(std::numbers::pi)).error.isEmpty());
        EXPECT_NEAR(handler.player().volume(), 0.15 * 0.8, 1e-9);
        fx.toggle8dOrbit();
        fx.toggle8dOrbit();
        EXPECT_DOUBLE_EQ(handler.player().volume(), 0.8);
        fx.setAudioHandler(nullptr);
        ASSERT_TRUE(finish(handler.stop()).error.isEmpty());
        handler.setVolume(1.25);
    }
    KorvaneAudioHandler next;
    EXPECT_DOUBLE_EQ(next.volume(), 1.25);
    EXPECT_DOUBLE_EQ(next.volumeBoost(), 1.25);
}

// The custom equalizer outlives the app: stored on every change, read back at the next start and
// handed to the handler; damaged stored values leave the gains flat.
TEST_F(EffectsAudio, customGainsAreStoredAndReappliedAfterARestart) {
    test_util::freshState();
    PlayerFXService& fx = PlayerFXService::instance();
    run(fx.saveCustomEqualizerGains({5, 2, -2, 3, 40}));
    EXPECT_EQ(fx.customEqualizerGains(), (QList<double>{5, 2, -2, 3, 15})) << "a band stays within ±15 dB";
    run(fx.saveCustomEqualizerGains({-3.5, 1}));
    const QList<double> saved{-3.5, 1, 0, 0, 0};
    EXPECT_EQ(fx.customEqualizerGains(), saved);

    fx.resetForTest(); // a new start on the same store
    ASSERT_EQ(fx.customEqualizerGains(), (QList<double>{0, 0, 0, 0, 0}));
    run(fx.init());
    EXPECT_EQ(fx.customEqualizerGains(), saved);
    KorvaneAudioHandler handler;
    fx.setAudioHandler(&handler);
    EXPECT_TRUE(spinUntil([&] { return handler.eqGains() == saved; }));
    fx.setAudioHandler(nullptr);

    for (const QStringList& damaged :
         {QStringList{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("1"),
                      QStringLiteral("1")},
          QStringList{QStringLiteral("1"), QStringLiteral("2")}}) {
        EXPECT_TRUE(Platform::instance().preferences().setStringList(pref_keys::customEqualizerGains.text(),
                                                                     damaged));
        fx.resetForTest();
        run(fx.init());
        EXPECT_EQ(fx.customEqualizerGains(), (QList<double>{0, 0, 0, 0, 0}))
            << damaged.join(u',').toStdString();
    }
}

// While nothing reads the level, the spectrum is skipped: no analysis arrives, the sound plays on, and
// wanting the level again brings the analysis back at once, with no reload of the song.
TEST_F(EffectsAudio, theSpectrumIsSkippedWhileNothingReadsIt) {
    KorvaneAudioHandler handler;
    const QString bass = Tones::instance().get(QStringLiteral("wav"), 4000, 60, QStringLiteral("bass4.wav"));
    handler.player().setSpectrumWanted(false);
    QSignalSpy analysed(&handler.player(), &AudioEngine::spectrumAnalysed);
    Song song{.id = 1,
              .title = QStringLiteral("Bass"),
              .artist = QStringLiteral("A"),
              .album = QStringLiteral("B"),
              .duration = 4000,
              .data = bass};
    ASSERT_TRUE(finish(handler.playQueue({song}, 0)).error.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return handler.player().position().count() > 300; }, 10s));
    EXPECT_FALSE(analysed.wait(400)) << "the spectrum analysed while nobody listened";
    const auto before = handler.player().position();
    ASSERT_TRUE(spinUntil([&] { return handler.player().position() > before; }, 5s)) << "the sound goes on";

    handler.player().setSpectrumWanted(true);
    EXPECT_TRUE(spinUntil([&] { return analysed.count() >= 3; }, 5s));
    ASSERT_TRUE(finish(handler.stop()).error.isEmpty());
}

// "Follow the music": a 60 Hz tone pulsing half a second on, half a second off makes the glow swell
// with each pulse and sink between them, in step with the stream's own position.
TEST_F(EffectsAudio, followingTheMusicTheGlowRisesAndFallsWithABassPulseTrain) {
    test_util::freshState();
    if (!PlayerService::instance().isAttached())
        run(PlayerService::instance().attachHandler(new KorvaneAudioHandler()));
    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    PlayerFXService& fx = PlayerFXService::instance();
    fx.setAudioHandler(handler);
    run(fx.setBeatSyncLighting(true));
    run(fx.setFollowMusic(true));
    const QString pulses = writeWav(QStringLiteral("bass_pulses.wav"), 6.0, [](double t) {
        return std::fmod(t, 1.0) < 0.5 ? 0.8 * std::sin(2 * std::numbers::pi * 60 * t) : 0.0;
    });

    BeatSyncGlowState glow;
    glow.setBlurRadius(40);
    glow.setSpread(8);
    struct Sample {
        qint64 positionMs;
        double value;
    };
    QList<Sample> samples;
    QList<bool> boosted;
    QObject::connect(&glow, &BeatSyncGlowState::layersChanged, &glow, [&] {
        samples << Sample{handler->player().position().count(), glow.value()};
    });
    QObject::connect(&fx, &PlayerFXService::backgroundBoostedChanged, &glow,
                     [&] { boosted << fx.backgroundBoosted(); });
    ASSERT_TRUE(finish(handler->playQueue({songOf(7, pulses, 6000)}, 0)).error.isEmpty());
    ASSERT_TRUE(handler->player().playing());
    // The song ends by itself; with nothing after it playback stops.
    ASSERT_TRUE(spinUntil([&] { return !handler->player().playing(); }, 30s));
    qint64 reached = 0;
    for (const Sample& s : std::as_const(samples))
        reached = std::max(reached, s.positionMs);
    EXPECT_GT(reached, 5000) << "the glow moved until the end of the pulses";
    EXPECT_NE(glow.phase(), BeatSyncGlowState::Phase::rising) << "no breathing while following";

    // Rises above 0.5 and falls below 0.15, alternating, once per pulse.
    int swells = 0;
    bool high = false;
    for (const Sample& s : std::as_const(samples)) {
        if (!high && s.value > 0.5) {
            high = true;
            ++swells;
        } else if (high && s.value < 0.15) {
            high = false;
        }
    }
    QString trace;
    for (const Sample& s : std::as_const(samples))
        trace += QStringLiteral("%1:%2 ").arg(s.positionMs).arg(s.value, 0, 'f', 2);
    EXPECT_TRUE(swells >= 5 && swells <= 6)
        << swells << " swells in " << samples.size() << " samples: " << trace.toStdString();
    // In step: late in each pulse the glow is lit, late in each silence it is nearly out.
    int litInPulse = 0, pulseSamples = 0, litInSilence = 0, silenceSamples = 0;
    for (const Sample& s : std::as_const(samples)) {
        const qint64 phase = s.positionMs % 1000;
        if (phase >= 250 && phase < 500) {
            ++pulseSamples;
            litInPulse += s.value > 0.4;
        } else if (phase >= 850) {
            ++silenceSamples;
            litInSilence += s.value > 0.25;
        }
    }
    ASSERT_GT(pulseSamples, 0);
    ASSERT_GT(silenceSamples, 0);
    EXPECT_GT(double(litInPulse) / pulseSamples, 0.8);
    EXPECT_LT(double(litInSilence) / silenceSamples, 0.2);
    // The backgrounds' lively state follows the same beat.
    EXPECT_GE(boosted.count(true), 4);
    EXPECT_GE(boosted.count(false), 4);
    fx.setAudioHandler(nullptr);
}
