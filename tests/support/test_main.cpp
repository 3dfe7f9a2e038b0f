// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/debug_log.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    // Tests never touch the user's data or settings, and need no display unless they ask for one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // gtest_discover_tests keeps only the first variable of an ENVIRONMENT list, so the test
    // defaults are set here too: a real-time sink without a sound card, and a quiet log.
    if (!qEnvironmentVariableIsSet("TEMBRO_AUDIO_SINK"))
        qputenv("TEMBRO_AUDIO_SINK", "fakesink sync=true");
    if (!qEnvironmentVariableIsSet("TEMBRO_QUIET_LOG"))
        qputenv("TEMBRO_QUIET_LOG", "1");
    // Online services answer only where a test starts its own loopback server: a page opened by a
    // test that sets none fails fast on a closed local port instead of reaching the internet.
    if (!qEnvironmentVariableIsSet("TEMBRO_RADIO_MIRRORS"))
        qputenv("TEMBRO_RADIO_MIRRORS", "http://127.0.0.1:9");
    if (!qEnvironmentVariableIsSet("TEMBRO_ACCOUNT_BASE_URL"))
        qputenv("TEMBRO_ACCOUNT_BASE_URL", "http://127.0.0.1:9");
    // A first run starts in the desktop's language: tests start in English whatever this machine's is
    // (the tests of that choice set the variables themselves).
    qunsetenv("LANGUAGE");
    if (!qEnvironmentVariableIsSet("LC_ALL"))
        qputenv("LC_MESSAGES", "C.UTF-8");
    // Tests read routine lines from DebugLog::recent too: every level of every area passes.
    QLoggingCategory::setFilterRules(QLatin1String(DebugLog::kVerboseRules));
    QTemporaryDir home;
    if (!qEnvironmentVariableIsSet("TEMBRO_DATA_DIR"))
        qputenv("TEMBRO_DATA_DIR", (home.path() + QStringLiteral("/data")).toUtf8());
    if (!qEnvironmentVariableIsSet("TEMBRO_CONFIG_DIR"))
        qputenv("TEMBRO_CONFIG_DIR", (home.path() + QStringLiteral("/config")).toUtf8());

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
