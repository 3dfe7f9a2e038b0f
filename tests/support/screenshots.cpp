// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/screenshots.h"

#include "support/popup_bounds.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace screenshots {

namespace {

QString xvfb() {
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
}

/// An X server of the child's own. Children that share one display take the keyboard focus from each
/// other when they run side by side, and a key press then reaches the wrong window.
class PrivateDisplay {
public:
    PrivateDisplay() {
        if (xvfb().isEmpty())
            return;
        // -displayfd 1: the server picks a free display itself and writes its number on standard output
        // once it accepts connections, so there is neither a race for a number nor a wait on a guess.
        _server.start(xvfb(), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        while (_server.state() != QProcess::NotRunning && !_server.canReadLine())
            _server.waitForReadyRead(10000);
        const QByteArray number = _server.readLine().trimmed();
        if (!number.isEmpty())
            _display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~PrivateDisplay() {
        _server.terminate();
        if (!_server.waitForFinished(5000))
            _server.kill();
    }
    /// ":N", or empty when no server could be started (the child then uses the inherited DISPLAY).
    QString display() const { return _display; }

private:
    QProcess _server;
    QString _display;
};

} // namespace

bool haveDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !xvfb().isEmpty();
}

bool isChild() {
    return !qEnvironmentVariableIsEmpty("TEMBRO_SCREENSHOT_CHILD");
}

void captureInChild(const QString& childFilter, std::initializer_list<const char*> files, int timeoutMs) {
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    const PrivateDisplay display;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display.display().isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display.display());
    else
        ASSERT_TRUE(!qEnvironmentVariableIsEmpty("DISPLAY")) << "no X server for the pictures";
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.insert(QStringLiteral("TEMBRO_SCREENSHOT_CHILD"), QStringLiteral("1"));
    // The basic render loop advances animations on the GUI thread, so waiting there lets them finish.
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childFilter});
    ASSERT_TRUE(child.waitForFinished(timeoutMs));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QDir out(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    for (const char* file : files)
        EXPECT_TRUE(out.exists(QString::fromLatin1(file))) << file;
}

void saveSettled(QQuickWindow* window, const char* file) {
    ASSERT_NE(window, nullptr);
    // Grabs render without advancing animations, so two equal grabs can freeze a transition at its
    // start; let the window draw a few hundred milliseconds of frames first.
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            ++frames;
            window->update();
        });
    window->update();
    test_util::spinUntil([&] { return frames >= 20; }, std::chrono::seconds(3));
    QObject::disconnect(counting);
    QImage previous;
    QImage image = window->grabWindow();
    test_util::spinUntil(
        [&] {
            previous = image;
            image = window->grabWindow();
            return image == previous;
        },
        std::chrono::seconds(3));
    ASSERT_FALSE(image.isNull());
    // A picture of a popup that hangs beyond the window's edge is a picture of a fault.
    popup_bounds::expectInside(window);
    ASSERT_TRUE(image.save(QDir(QStringLiteral(TEMBRO_TEST_ARTIFACTS)).filePath(QString::fromLatin1(file))));
}

} // namespace screenshots
