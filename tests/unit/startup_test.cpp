// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "platform/debug_log.h"
#include "services/audio_handler.h"
#include "services/local_music_service.h"
#include "support/test_util.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Drives Startup::main() with its steps swapped for small lambdas that record, fail or hang, then
// judges the result by the handler returned, the recorded order and the lines in DebugLog. The
// three coroutines here are the behaviours that a step can be given: wait too long, throw, or
// finish at once. Steps must be replaced before main() is called, and the post-launch steps may
// still be running when it returns. DebugLog and LocalMusicService::pendingOpenPaths are static
// state shared by the tests, so the log is cleared for each new fixture.
QCoro::Task<> hangFor(std::chrono::milliseconds d) {
    co_await QCoro::sleepFor(d);
}
// The co_return after the throw is not reached, but it makes this a coroutine. The exception is
// therefore kept in the task and surfaces where the task is awaited; without it, the exception
// would leave the call itself.
QCoro::Task<> fail(const char* what) {
    throw std::runtime_error(what);
    co_return;
}
// Finishes without suspending, so a step that uses it adds no turn of the event loop.
QCoro::Task<> ok() {
    co_return;
}

// Compares whole entries, not parts of them, so the caller gives the full line with its prefix.
bool logHas(const QString& line) {
    return DebugLog::recent().contains(line);
}

// For lines whose tail varies, such as a time-out text or a stack trace, and for counting how
// often a step has logged.
QStringList linesStartingWith(const QString& prefix) {
    QStringList out;
    for (const QString& l : DebugLog::recent())
        if (l.startsWith(prefix))
            out << l;
    return out;
}

/// A start-up whose UI step records instead of loading a window.
struct StartupUnderTest {
    Startup startup;
    QStringList order;
    bool uiStarted = false;

    // Clearing the log first keeps lines of an earlier test from satisfying or breaking the checks
    // of this one. The UI step captures this, so the fixture has to stay where it was built.
    StartupUnderTest() {
        DebugLog::clearRecent();
        startup.steps.startUi = [this](QStringList) {
            uiStarted = true;
            order << QStringLiteral("ui");
        };
        // The desktop media session needs a session bus; these tests check the order, not MPRIS.
        startup.steps.initMediaSession = [](AudioHandlerBuilder b,
                                            AudioServiceConfig) -> QCoro::Task<KorvaneAudioHandler*> {
            co_return b();
        };
        startup.steps.attachHandler = [](KorvaneAudioHandler*) -> QCoro::Task<> { co_return; };
        // Both limits are far below the 10 s sleeps of the hanging test, so it reaches the
        // time-outs in a fraction of a second.
        startup.audioSessionLimit = 200ms;
        startup.mediaSessionLimit = 300ms;
    }

    // Waits for the post-launch steps as well as for main(), because those steps are handed the
    // handler. Once this returns, the caller can delete it, as the tests do.
    KorvaneAudioHandler* run(QStringList args = {}) {
        KorvaneAudioHandler* h = test_util::run(startup.main(std::move(args)));
        EXPECT_TRUE(test_util::spinUntil([&] { return startup.postLaunchDone(); }));
        return h;
    }
};

} // namespace

TEST(Startup, commandLineFilesKeepNonBlankNonDashArgumentsUnchanged) {
    // Only the first character decides about a dash: "  -x" starts with a space and is kept, while
    // "-v" and "--flag" go. Blank entries are dropped, yet " /padded.mp3 " keeps its spaces, since
    // they may belong to the file name.
    const QStringList in = {QStringLiteral("-v"),
                            QString(),
                            QStringLiteral("   "),
                            QStringLiteral("/music/a song.mp3"),
                            QStringLiteral("  -x"),
                            QStringLiteral("--flag"),
                            QStringLiteral("relative.flac"),
                            QStringLiteral(" /padded.mp3 "),
                            QStringLiteral("\t")};
    EXPECT_EQ(Startup::commandLineFiles(in),
              (QStringList{QStringLiteral("/music/a song.mp3"), QStringLiteral("  -x"),
                           QStringLiteral("relative.flac"), QStringLiteral(" /padded.mp3 ")}));
}

TEST(Startup, mainKeepsCommandLineFilesAndRunsEveryStepInOrder) {
    StartupUnderTest t;
    t.startup.steps.attachHandler = [&](KorvaneAudioHandler*) {
        t.order << QStringLiteral("attach");
        return ok();
    };
    t.startup.steps.loadTheme = [&] {
        t.order << QStringLiteral("theme");
        return ok();
    };
    // Each step is replaced but keeps its logPrefix, which doubles as its name in the recorded
    // order. The name is captured by value because the loop variable is gone when the step runs.
    for (auto& step : t.startup.postLaunchSteps) {
        const QString name = step.logPrefix;
        step.run = [&t, name](KorvaneAudioHandler* h) {
            EXPECT_NE(h, nullptr);
            t.order << name;
            return ok();
        };
    }
    KorvaneAudioHandler* h = t.run({QStringLiteral("-q"), QStringLiteral("/a.mp3")});
    ASSERT_NE(h, nullptr);
    // The option -q is filtered out, and the file waits here for the library to open it.
    EXPECT_EQ(LocalMusicService::pendingOpenPaths, QStringList{QStringLiteral("/a.mp3")});
    EXPECT_TRUE(logHas(QStringLiteral("AudioService.init() succeeded.")));
    EXPECT_EQ(
        t.order,
        (QStringList{QStringLiteral("attach"), QStringLiteral("theme"), QStringLiteral("ui"),
                     QStringLiteral("Playlist error: "), QStringLiteral("FX init error: "),
                     QStringLiteral("Vibe DNA error: "), QStringLiteral("Widget service error: "),
                     QStringLiteral("Restore last played error: "), QStringLiteral("Equalizer error: ")}));
    delete h;
}

TEST(Startup, failingStepsLogOneLineEachAndStartUpGoesOn) {
    StartupUnderTest t;
    t.startup.steps.initLocale = [] { return fail("locale broke"); };
    t.startup.steps.obtainAudioSession = [] { return fail("no session"); };
    t.startup.steps.initMediaSession = [](AudioHandlerBuilder,
                                          AudioServiceConfig) -> QCoro::Task<KorvaneAudioHandler*> {
        // As in fail(), the co_return below makes the lambda a coroutine, so the error reaches
        // main() through the awaited task.
        throw std::runtime_error("bus down");
        co_return nullptr;
    };
    t.startup.steps.attachHandler = [](KorvaneAudioHandler*) { return fail("attach broke"); };
    t.startup.steps.loadTheme = [] { return fail("theme broke"); };
    // This lambda is no coroutine, so its exception leaves the call directly; start-up has to
    // survive that form too.
    t.startup.steps.touchThemeManager = [] { throw std::runtime_error("ignored"); };
    QStringList ran;
    // Every other post-launch step fails; the ones after a failure still run.
    for (int i = 0; i < t.startup.postLaunchSteps.size(); ++i) {
        auto& step = t.startup.postLaunchSteps[i];
        const QString name = step.logPrefix;
        step.run = [&ran, name, i](KorvaneAudioHandler*) {
            ran << name;
            // Indexes 0, 2 and 4 fail (playlist, Vibe DNA, restore) and 1, 3 and 5 succeed, so
            // each failure but the last has a success and another failure behind it.
            return i % 2 == 0 ? fail("step broke") : ok();
        };
    }
    KorvaneAudioHandler* h = t.run();
    ASSERT_NE(h, nullptr) << "a plain handler replaces the media session's";
    EXPECT_TRUE(t.uiStarted);
    EXPECT_EQ(ran.size(), 6);
    EXPECT_EQ(linesStartingWith(QStringLiteral("AudioSession init error: ")).size(), 1);
    const QStringList media = linesStartingWith(QStringLiteral("AudioService init error: "));
    ASSERT_EQ(media.size(), 1);
#ifdef NDEBUG
    EXPECT_TRUE(media[0].endsWith(QStringLiteral("bus down"))) << "a release build logs no stack trace";
#else
    EXPECT_TRUE(media[0].contains(QStringLiteral("bus down\n"))) << "error, line break, stack trace";
#endif
    EXPECT_TRUE(logHas(QStringLiteral("Localization error: locale broke")));
    EXPECT_TRUE(logHas(QStringLiteral("PlayerService attach error: attach broke")));
    EXPECT_TRUE(logHas(QStringLiteral("Theme load error: theme broke")));
    EXPECT_TRUE(logHas(QStringLiteral("Playlist error: step broke")));
    EXPECT_TRUE(logHas(QStringLiteral("Vibe DNA error: step broke")));
    EXPECT_TRUE(logHas(QStringLiteral("Restore last played error: step broke")));
    // A step that succeeds leaves no line under its error prefix.
    EXPECT_TRUE(linesStartingWith(QStringLiteral("FX init error: ")).isEmpty());
    // The replacement handler must not be announced as a working media session.
    EXPECT_FALSE(logHas(QStringLiteral("AudioService.init() succeeded.")));
    delete h;
}

TEST(Startup, hangingPlatformCallsAreCutOffByTheirLimits) {
    StartupUnderTest t;
    t.startup.steps.obtainAudioSession = [] { return hangFor(10s); };
    t.startup.steps.configureAudioSession = [] { return hangFor(10s); };
    t.startup.steps.initMediaSession = [](AudioHandlerBuilder b,
                                          AudioServiceConfig) -> QCoro::Task<KorvaneAudioHandler*> {
        co_await QCoro::sleepFor(10s);
        co_return b();
    };
    KorvaneAudioHandler* h = t.run();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(t.uiStarted);
    const QStringList session = linesStartingWith(QStringLiteral("AudioSession init error: "));
    ASSERT_EQ(session.size(), 1) << "the first time-out ends the audio session step";
    EXPECT_TRUE(session[0].contains(QStringLiteral("TimeoutException")));
    ASSERT_EQ(linesStartingWith(QStringLiteral("AudioService init error: ")).size(), 1);
    EXPECT_TRUE(linesStartingWith(QStringLiteral("AudioService init error: "))[0].contains(
        QStringLiteral("TimeoutException")));
    delete h;
}

TEST(Startup, firstScreenShowsBeforeThePostLaunchStepsFinish) {
    StartupUnderTest t;
    bool restoreStarted = false;
    // Index 4 is the "Restore last played error: " step in the order checked above. Its 50 ms
    // sleep keeps the post-launch work open after main() has returned.
    t.startup.postLaunchSteps[4].run = [&](KorvaneAudioHandler*) -> QCoro::Task<> {
        restoreStarted = true;
        co_await QCoro::sleepFor(50ms);
    };
    // Calls main() directly, since run() would wait for the post-launch steps and hide the state
    // in between.
    KorvaneAudioHandler* h = test_util::run(t.startup.main({}));
    EXPECT_TRUE(t.uiStarted);
    EXPECT_FALSE(t.startup.postLaunchDone());
    // Attaching the spy this late loses nothing: postLaunchDone() was just false, and no event
    // loop runs between that check and wait().
    QSignalSpy done(&t.startup, &Startup::postLaunchFinished);
    EXPECT_TRUE(done.wait(5000));
    EXPECT_TRUE(restoreStarted);
    delete h;
}
