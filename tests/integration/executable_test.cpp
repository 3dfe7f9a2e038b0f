// SPDX-License-Identifier: GPL-3.0-or-later
#include "build_info.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the built player as a child process and judges it by its exit code and output. The helper
// removes the display settings from the environment and returns standard output, for options that
// must answer without a window. The second test builds its own environment instead, with every
// folder under a temporary root and Qt's offscreen platform, and reads the log from standard
// error.
QString runPlayer(const QStringList& args, int* exitCode) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // --help and --version must answer without a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // An inherited value such as "offscreen" would let a window system start without a display and
    // hide a dependence on one.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TEMBRO_PLAYER_EXE), args);
    EXPECT_TRUE(p.waitForFinished(20000));
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(Executable, versionAndHelpAnswerWithoutAWindow) {
    int code = -1;
    const QString version = runPlayer({QStringLiteral("--version")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(version.trimmed(),
              QStringLiteral("Tembro Player %1 (build %2)")
                  .arg(QStringLiteral(TEMBRO_VERSION_NAME), QStringLiteral(TEMBRO_BUILD_NUMBER)));
    // The file comes first on the command line, so --help has to win over opening it.
    const QString help = runPlayer({QStringLiteral("/some/file.mp3"), QStringLiteral("--help")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: tembro-player")));
}

// An audio sink setting that cannot play falls back to the desktop's default output with one log line,
// and the player reaches its window all the same (the start-up report prints when the main screen
// shows, then quits).
TEST(Executable, anUnusableAudioSinkFallsBackAndTheWindowStillShows) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home, data, config and cache folders all move under the temporary root, so the run neither
    // reads nor changes the user's own settings.
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("xdg-data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("xdg-config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("xdg-cache")));
    env.insert(QStringLiteral("TEMBRO_DATA_DIR"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TEMBRO_CONFIG_DIR"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TEMBRO_STARTUP_REPORT"), QStringLiteral("1"));
    // In GStreamer audiotestsrc is a source that produces sound, so the name refers to a real
    // element that still cannot serve as an output.
    env.insert(QStringLiteral("TEMBRO_AUDIO_SINK"), QStringLiteral("audiotestsrc"));
    // The log is examined below, so an inherited setting must not silence it.
    env.remove(QStringLiteral("TEMBRO_QUIET_LOG"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TEMBRO_PLAYER_EXE), {});
    ASSERT_TRUE(p.waitForFinished(90000)) << "the player never reached its window";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString log = QString::fromUtf8(p.readAllStandardError());
    // Qt's exit code only has meaning after a normal exit, so a crash is checked for separately.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("main-shown"))) << out.toStdString() << log.toStdString();
    // Exactly one line: the fallback must be reported, but not once per attempt.
    EXPECT_EQ(log.count(QStringLiteral("Audio sink error: \"audiotestsrc\"")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Startup error: "))) << log.toStdString();
}
