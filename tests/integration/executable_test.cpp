// SPDX-License-Identifier: GPL-3.0-or-later
#include "build_info.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString runPlayer(const QStringList& args, int* exitCode) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // --help and --version must answer without a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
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
    const QString help = runPlayer({QStringLiteral("/some/file.mp3"), QStringLiteral("--help")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: tembro-player")));
}
