// SPDX-License-Identifier: GPL-3.0-or-later
// What the running app writes to its log: a start in any language is free of QML and font warnings,
// and a station that cannot play is one line of failure, without a call stack.
#include "platform/app_settings.h"
#include "platform/debug_log.h"
#include "services/localization.h"
#include "support/audio_stream_server.h"
#include "support/radio_directory_server.h"
#include "support/running_app.h"
#include "support/test_util.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

/// Collects the Qt messages (QML engine, fonts, devices) written while it lives.
class QtMessages {
public:
    // The list is shared by all instances, so it is emptied here and a second collector does not
    // see the first one's messages.
    QtMessages() {
        _collected().clear();
        // Qt takes a plain function pointer here, so the lambda can capture nothing and reaches
        // its state through the static accessors. Each message is stored and then passed on, so it
        // still reaches the handler that was there before.
        _previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                _collected() << text;
                if (_previousHandler())
                    _previousHandler()(type, context, text);
            });
        _previousHandler() = _previous;
    }
    ~QtMessages() { qInstallMessageHandler(_previous); }
    QStringList lines() const { return _collected(); }

private:
    static QStringList& _collected() {
        static QStringList l;
        return l;
    }
    // Null until the constructor stores the handler just after installing the lambda; the lambda's
    // null check covers a message that arrives in between.
    static QtMessageHandler& _previousHandler() {
        static QtMessageHandler h = nullptr;
        return h;
    }
    // Kept per instance for the destructor to put back; collectors must therefore end in reverse
    // order of their creation.
    QtMessageHandler _previous = nullptr;
};

// Keeps only the lines that contain one of the three phrases; other messages do not count as
// noise.
QStringList noise(const QStringList& lines) {
    static const QRegularExpression pattern(
        QStringLiteral("Cyclic dependency|device not open|OpenType support missing"));
    return lines.filter(pattern);
}

} // namespace

TEST(StartupLogUi, aStartInEveryLanguageWritesNoWarnings) {
    for (const char* language : {"en", "hi", "mr", "gu", "ur", "pa"}) {
        SCOPED_TRACE(language);
        // Declared outside the app's block, so messages written while the app shuts down are
        // collected too before the lines are read.
        QtMessages messages;
        {
            RunningApp app({.language = QString::fromLatin1(language)});
            ASSERT_TRUE(app.waitForMain());
            // The home page's first tab, the mini player's place and the navigation have all been drawn.
            ASSERT_TRUE(app.waitFor([&] { return app.routesSettled(); }));
        }
        const QStringList found = noise(messages.lines());
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(StartupLogUi, aStationThatCannotPlayLogsOneLineWithoutAStack) {
    AudioStreamServer streams;
    // The station's stream answers 404, so playing it has to fail.
    streams.route(QStringLiteral("/live"), AudioStreamServer::Mode::status, "gone", 404);
    RadioDirectoryServer directory;
    directory.pointStationsAt(streams.url(QStringLiteral("/live")));
    // Set before the app is created, so the station list comes from the local directory from the
    // start.
    AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), directory.baseUrl());
    QtMessages messages;
    RunningApp app;
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openTab(QStringLiteral("radio")));
    // Drops what the start logged, so the count below covers only the failed tap.
    DebugLog::clearRecent();
    ASSERT_TRUE(app.click(QStringLiteral("stationRow_0")));
    ASSERT_TRUE(spinUntil(
        [&] {
            return app.text(QStringLiteral("snackBarText")).startsWith(QStringLiteral("Could not play "));
        },
        30s));
    const QStringList log = DebugLog::recent();
    EXPECT_EQ(log.filter(QStringLiteral("setQueue load failed: ")).size(), 1) << log.join('\n').toStdString();
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
        // Stack frames are commonly printed with an offset such as "(+0x1a2b)", so this text marks
        // one.
        EXPECT_FALSE(line.contains(QStringLiteral("(+0x"))) << "a call stack: " << line.toStdString();
    }
    const QStringList found = noise(messages.lines());
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), QString());
}
