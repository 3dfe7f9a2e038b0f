// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "platform/debug_log.h"
#include "services/audio_handler.h"
#include "support/test_util.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

// Without a session bus the media session cannot be set up: start-up logs it and plays through a
// plain handler instead.
TEST(MediaSessionStartup, noSessionBusFallsBackToAPlainHandler) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY"); // no autolaunch of a bus either
    if (QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "a session bus is reachable here";
    DebugLog::clearRecent();
    Startup startup;
    startup.steps.startUi = [](QStringList) {};
    KorvaneAudioHandler* handler = test_util::run(startup.main({}));
    ASSERT_NE(handler, nullptr);
    bool logged = false;
    for (const QString& line : DebugLog::recent())
        logged = logged ||
                 line.startsWith(QStringLiteral("AudioService init error: D-Bus session bus unavailable"));
    EXPECT_TRUE(logged);
    EXPECT_FALSE(DebugLog::recent().contains(QStringLiteral("AudioService.init() succeeded.")));
    test_util::spinUntil([&] { return startup.postLaunchDone(); });
    delete handler;
}
