// SPDX-License-Identifier: GPL-3.0-or-later
// The effect settings and the bridge to the native effects engine, against a fake native side and
// against none at all.
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/preferences_store.h"
#include "services/player_fx_service.h"
#include "services/visualizer_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

using test_util::run;
using test_util::spinUntil;

namespace {

struct Call {
    QString method;
    QVariantMap args;
};

/// A native side that records every call and answers from a table (or throws).
struct FakeNative {
    QList<Call> calls;
    QVariant answer = true;
    bool fail = false;

    void install() {
        Platform::instance().channels().setMethodHandler(
            QString::fromLatin1(VisualizerService::methodChannel),
            [this](QString method, QVariant args) -> QCoro::Task<QVariant> {
                calls << Call{method, args.toMap()};
                if (fail)
                    throw PlatformException(QStringLiteral("FX"), QStringLiteral("refused"));
                co_return QVariant(answer); // a copy: the coroutine return moves from lvalues
            });
    }
    QStringList methods() const {
        QStringList out;
        for (const Call& c : calls)
            out << c.method;
        return out;
    }
};

/// An event source that keeps its listeners so the test can push events.
struct FakeLevels : EventSource {
    QList<EventSubscription*> listeners;
    void onListen(EventSubscription* s) override { listeners << s; }
    void onCancel(EventSubscription* s) override { listeners.removeAll(s); }
};

QStringList logLines(const QString& prefix) {
    QStringList out;
    for (const QString& line : DebugLog::recent())
        if (line.startsWith(prefix))
            out << line;
    return out;
}

class EffectsServices : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = &test_util::freshState();
        Platform::instance().channelsImpl = std::make_unique<ChannelRegistry>();
        DebugLog::clearRecent();
    }
    void TearDown() override {
        VisualizerService::instance().resetForTest();
        Platform::instance().channelsImpl = std::make_unique<ChannelRegistry>();
    }
    /// Lets fire-and-forget calls run to their end.
    static void drain() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    MemoryPreferencesStore* prefs = nullptr;
};

} // namespace

TEST_F(EffectsServices, beatSyncLightingIsStoredAndRestored) {
    PlayerFXService& fx = PlayerFXService::instance();
    QSignalSpy active(&fx, &PlayerFXService::visualizerActiveChanged);
    run(fx.setBeatSyncLighting(true));
    EXPECT_TRUE(fx.beatSyncLighting());
    EXPECT_TRUE(fx.visualizerActive());
    EXPECT_EQ(prefs->getBool(QStringLiteral("beatSyncLighting")), true);
    EXPECT_EQ(active.count(), 1);

    // A restart with the setting on: both flags come back on.
    fx.resetForTest();
    run(fx.init());
    EXPECT_TRUE(fx.beatSyncLighting());
    EXPECT_TRUE(fx.visualizerActive());

    // With it off (or absent) both stay off.
    EXPECT_TRUE(prefs->setBool(QStringLiteral("beatSyncLighting"), false));
    fx.resetForTest();
    run(fx.init());
    EXPECT_FALSE(fx.beatSyncLighting());
    EXPECT_FALSE(fx.visualizerActive());
    EXPECT_TRUE(prefs->remove(QStringLiteral("beatSyncLighting")));
    run(fx.init());
    EXPECT_FALSE(fx.beatSyncLighting());
}

// "Reduce motion" is the user's own choice, kept for the next start; together with the desktop's
// setting it decides whether the backgrounds hold still.
TEST_F(EffectsServices, reduceMotionIsStoredRestoredAndHoldsTheBackgrounds) {
    PlayerFXService& fx = PlayerFXService::instance();
    ASSERT_FALSE(fx.desktopReducesMotion()) << "this machine's desktop asks for less motion";
    QSignalSpy reduced(&fx, &PlayerFXService::motionReducedChanged);
    run(fx.setReduceMotion(true));
    EXPECT_TRUE(fx.reduceMotion());
    EXPECT_TRUE(fx.motionReduced());
    EXPECT_EQ(reduced.count(), 1);
    EXPECT_EQ(prefs->getBool(pref_keys::reduceMotion.text()), true);

    fx.resetForTest();
    EXPECT_FALSE(fx.motionReduced());
    run(fx.init());
    EXPECT_TRUE(fx.reduceMotion());

    prefs->failWrites = true;
    EXPECT_ANY_THROW(run(fx.setReduceMotion(false)));
    EXPECT_FALSE(fx.motionReduced()) << "the choice holds until the app ends";
    prefs->failWrites = false;
    fx.resetForTest();
}

TEST_F(EffectsServices, aFailedWriteReachesTheCallerAndLeavesTheVisualizer) {
    PlayerFXService& fx = PlayerFXService::instance();
    prefs->failWrites = true;
    EXPECT_ANY_THROW(run(fx.setBeatSyncLighting(true)));
    EXPECT_TRUE(fx.beatSyncLighting()); // the setting itself was already taken
    EXPECT_FALSE(fx.visualizerActive());
}

// The preset starts neutral at every start; only the user's custom equalizer is kept.
TEST_F(EffectsServices, presetsAreNotStoredAndStartNeutral) {
    PlayerFXService& fx = PlayerFXService::instance();
    EXPECT_EQ(audioPresetKey(AudioPreset::normal), QStringLiteral("normal"));
    EXPECT_EQ(audioPresetKey(AudioPreset::slowedReverb), QStringLiteral("slowed_reverb"));
    EXPECT_EQ(audioPresetKey(AudioPreset::nightcore), QStringLiteral("nightcore"));

    QSignalSpy preset(&fx, &PlayerFXService::presetChanged);
    run(fx.setAudioPreset(AudioPreset::nightcore)); // no handler yet: only the setting changes
    EXPECT_EQ(fx.preset(), AudioPreset::nightcore);
    EXPECT_EQ(fx.property("preset").toInt(), 2);
    EXPECT_EQ(preset.count(), 1);

    EXPECT_TRUE(prefs->keys().isEmpty());
    run(fx.saveCustomEqualizerGains({3, 1, 0, -2, 6}));
    EXPECT_EQ(fx.customEqualizerGains(), (QList<double>{3, 1, 0, -2, 6}));
    EXPECT_EQ(prefs->keys(), QStringList{pref_keys::customEqualizerGains.text()});
}

TEST_F(EffectsServices, withoutANativeSideCallsFailQuietly) {
    VisualizerService& v = VisualizerService::instance();
    ASSERT_FALSE(Platform::instance().channels().hasMethodHandler(
        QString::fromLatin1(VisualizerService::methodChannel)));

    // No session: a boost is not even sent; the reset to 0 is sent and fails.
    EXPECT_FALSE(run(v.setLoudnessGain(300)));
    EXPECT_TRUE(logLines(QStringLiteral("setLoudnessGain error: ")).isEmpty());
    EXPECT_FALSE(run(v.setLoudnessGain(0)));
    EXPECT_EQ(logLines(QStringLiteral("setLoudnessGain error: ")).size(), 1);

    EXPECT_FALSE(run(v.setEqualizerGains({1, 2, 3, 4, 5}, 0)));
    EXPECT_TRUE(logLines(QStringLiteral("setEqualizerGains error: ")).isEmpty());
    EXPECT_FALSE(run(v.setEqualizerGains({1, 2, 3, 4, 5}, 7)));
    EXPECT_EQ(logLines(QStringLiteral("setEqualizerGains error: ")).size(), 1);

    // Absorbed without a line.
    run(v.disableFx());
    run(v.set8dOrbit(true, 0.5));

    v.start(4);
    v.stop();
    ASSERT_TRUE(
        spinUntil([] { return !logLines(QStringLiteral("VisualizerService stop error: ")).isEmpty(); }));
    EXPECT_EQ(logLines(QStringLiteral("VisualizerService start error: ")).size(), 1);
    EXPECT_EQ(DebugLog::recent().size(), 4) << DebugLog::recent().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(v.bassLevel(), 0.0);
}

TEST_F(EffectsServices, callsCarryTheContractArguments) {
    FakeNative native;
    native.install();
    VisualizerService& v = VisualizerService::instance();

    v.start(std::nullopt);
    v.start(0);
    v.start(-3);
    drain();
    EXPECT_TRUE(native.calls.isEmpty());
    EXPECT_FALSE(v.sessionId().has_value());

    v.start(9);
    drain();
    ASSERT_EQ(native.methods(), QStringList{QStringLiteral("start")});
    EXPECT_EQ(native.calls[0].args.value(QStringLiteral("sessionId")).toInt(), 9);

    native.calls.clear();
    EXPECT_TRUE(run(v.setEqualizerGains({1.5, 0, 0, 0, -3}, 9)))
        << DebugLog::recent().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run(v.setLoudnessGain(600))); // the session of start
    run(v.set8dOrbit(true, -0.25));
    run(v.disableFx());
    ASSERT_EQ(native.methods(),
              (QStringList{QStringLiteral("setEqualizerGains"), QStringLiteral("setLoudnessGain"),
                           QStringLiteral("set8dOrbit"), QStringLiteral("disableFx")}));
    EXPECT_EQ(native.calls[0].args.value(QStringLiteral("sessionId")).toInt(), 9);
    EXPECT_EQ(native.calls[0].args.value(QStringLiteral("gains")).toList(),
              (QVariantList{1.5, 0.0, 0.0, 0.0, -3.0}));
    EXPECT_EQ(native.calls[1].args.value(QStringLiteral("gainMb")).toInt(), 600);
    EXPECT_EQ(native.calls[1].args.value(QStringLiteral("sessionId")).toInt(), 9);
    EXPECT_EQ(native.calls[2].args.value(QStringLiteral("enabled")).toBool(), true);
    EXPECT_DOUBLE_EQ(native.calls[2].args.value(QStringLiteral("pan")).toDouble(), -0.25);
    EXPECT_EQ(native.calls[2].args.value(QStringLiteral("sessionId")).toInt(), 9);

    // An explicit session wins over the started one; answers other than true count as false.
    native.calls.clear();
    native.answer = QVariant();
    EXPECT_FALSE(run(v.setLoudnessGain(100, 12)));
    EXPECT_EQ(native.calls[0].args.value(QStringLiteral("sessionId")).toInt(), 12);
    native.answer = QStringLiteral("true");
    EXPECT_FALSE(run(v.setEqualizerGains({0, 0, 0, 0, 0}, 9)));

    // Failures of the native side: logged for the two answered calls, absorbed for the others.
    native.fail = true;
    EXPECT_FALSE(run(v.setEqualizerGains({0, 0, 0, 0, 0}, 9)));
    EXPECT_FALSE(run(v.setLoudnessGain(0)));
    run(v.disableFx());
    run(v.set8dOrbit(false, 0.0));
    EXPECT_EQ(logLines(QStringLiteral("setEqualizerGains error: PlatformException(FX, refused)")).size(), 1);
    EXPECT_EQ(logLines(QStringLiteral("setLoudnessGain error: PlatformException(FX, refused)")).size(), 1);
    EXPECT_EQ(DebugLog::recent().size(), 2);
}

TEST_F(EffectsServices, levelEventsAreClampedAndOthersIgnored) {
    FakeLevels levels;
    Platform::instance().channels().setEventSource(QString::fromLatin1(VisualizerService::eventChannel),
                                                   &levels);
    FakeNative native;
    native.install();
    VisualizerService& v = VisualizerService::instance();
    v.start(3);
    v.start(4); // one subscription for the process, however often it starts
    ASSERT_EQ(levels.listeners.size(), 1);
    EventSubscription* stream = levels.listeners[0];

    struct Case {
        QVariant event;
        double expected;
    };
    for (const Case& c : {Case{0.4, 0.4}, Case{1.7, 1.0}, Case{QStringLiteral("0.9"), 1.0}, Case{-2, 0.0},
                          Case{QVariant(), 0.0}, Case{qint64(1), 1.0}, Case{std::nan(""), 1.0}}) {
        stream->success(c.event);
        EXPECT_DOUBLE_EQ(v.bassLevel(), c.expected) << c.event.toString().toStdString();
    }
    stream->error(QStringLiteral("E"), QStringLiteral("ignored"));
    EXPECT_DOUBLE_EQ(v.bassLevel(), 1.0);
    v.stop();
    EXPECT_DOUBLE_EQ(v.bassLevel(), 0.0);
    Platform::instance().channels().setEventSource(QString::fromLatin1(VisualizerService::eventChannel),
                                                   nullptr);
}
