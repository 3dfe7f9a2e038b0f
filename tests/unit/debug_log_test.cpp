// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/debug_log.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Rules set by a test, and the test rules (everything passes) back afterwards.
class LogRules : public ::testing::Test {
protected:
    // Filter rules, sink and recent lines belong to the process, so a test that left them changed
    // would affect the next one. The sink also captures a local list by reference, which is gone
    // once the test body ends.
    void TearDown() override {
        QLoggingCategory::setFilterRules(QLatin1String(DebugLog::kVerboseRules));
        DebugLog::setSink(nullptr);
        DebugLog::clearRecent();
    }
};

TEST_F(LogRules, areasAndLevelsFollowTheRules) {
    struct Case {
        const char* rules;
        const char* line;
        bool kept;
    };
    // The text of a line settles its area and level, and the rules then decide on that pair.
    // "Trying audio source" is a debug line of tembro.audio, so "tembro.audio.debug=true" lets it
    // through, while the info line "AudioService.init() succeeded." of the same area stays hidden.
    const Case cases[] = {
        // Default: warnings and above of every area, routine events hidden.
        {"", "Preferences store error: the disk is full", true},
        {"", "cast error: the event loop does not run GLib sources", true},
        {"", "Startup error: something new", true},
        {"", "Some line without a known prefix", true},
        {"", "Data folder: /home/u/.local/share/tembro-player", false},
        {"", "Trying audio source: file:///a.flac", false},
        {"", "cast: found renderer Living room", false},
        // Debug of one area leaves the others' info hidden (a level is enabled on its own).
        {"tembro.audio.debug=true", "Trying audio source: file:///a.flac", true},
        {"tembro.audio.debug=true", "AudioService.init() succeeded.", false},
        {"tembro.audio.debug=true", "cast: looking for renderers on eth0", false},
        // Info of all areas, debug still hidden.
        {"tembro.*.info=true", "Data folder: /data", true},
        {"tembro.*.info=true", "MPRIS media session on org.mpris.MediaPlayer2.tembro", true},
        {"tembro.*.info=true", "Loaded OK: a.flac (state=ready)", false},
        // Every level of one area.
        {"tembro.cast=true", "cast: looking for renderers on eth0", true},
        {"tembro.cast=true", "Trying audio source: file:///a.flac", false},
        // Warnings can be switched off per area.
        {"tembro.prefs.warning=false", "Preferences store error: the disk is full", false},
        {"tembro.prefs.warning=false", "Theme load error: no such theme", true},
        // --verbose.
        {DebugLog::kVerboseRules, "advance to index 3", true},
        {DebugLog::kVerboseRules, "Renderer: software (llvmpipe)", true},
    };
    QStringList sunk;
    DebugLog::setSink([&](const QString& l) { sunk << l; });
    for (const Case& c : cases) {
        // setFilterRules replaces the rules of the previous call, so no case inherits from the one
        // before.
        QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
        // Both stores are emptied for each case, because the checks compare whole lists and not
        // just the last line.
        DebugLog::clearRecent();
        sunk.clear();
        debugLog(QString::fromUtf8(c.line));
        // A kept line reaches both the recent lines and the output with its prefix as written.
        const QStringList expected = c.kept ? QStringList{QString::fromUtf8(c.line)} : QStringList{};
        EXPECT_EQ(DebugLog::recent(), expected) << c.rules << " / " << c.line;
        EXPECT_EQ(sunk, expected) << c.rules << " / " << c.line;
    }
}

TEST_F(LogRules, prefixesMapToTheirArea) {
    struct Case {
        const char* line;
        const char* category;
        QtMsgType level;
    };
    // Several lines share a beginning but not a level: "cast: events lost" is a warning and "cast:
    // renderer left" is info, and "Cache move error" and "Cache move" differ in the same way. A
    // general prefix must therefore not swallow the more specific one.
    const Case cases[] = {
        {"AudioService init error: no sink", "tembro.audio", QtWarningMsg},
        {"Audio engine: no pitch element (soundtouch, gstreamer1.0-plugins-bad); ", "tembro.audio",
         QtWarningMsg},
        {"playQueue failed: no audio handler", "tembro.audio", QtWarningMsg},
        {"Reconnecting to Radio One (attempt 2)", "tembro.audio", QtInfoMsg},
        {"toggleFavorite failed: x", "tembro.library", QtWarningMsg},
        {"Playlist import failed: bad file", "tembro.library", QtWarningMsg},
        {"Podcast feed error: unknown charset x", "tembro.podcasts", QtWarningMsg},
        {"Radio mirror skipped: x", "tembro.radio", QtWarningMsg},
        {"Account server address refused: http://x", "tembro.account", QtWarningMsg},
        {"cast: events lost: x", "tembro.cast", QtWarningMsg},
        {"cast: renderer left: Kitchen", "tembro.cast", QtInfoMsg},
        {"Inhibit error: no portal", "tembro.desktop", QtWarningMsg},
        {"Play Store launch failed: x", "tembro.desktop", QtWarningMsg},
        {"Cache move: a moved to /c", "tembro.prefs", QtInfoMsg},
        {"Cache move error: could not copy a to b; it stays", "tembro.prefs", QtWarningMsg},
        {"Font load error: x", "tembro.ui", QtWarningMsg},
        {"Single instance: handed 2 files to the running player", "tembro.app", QtInfoMsg},
        {"Single instance error: refused a request from another user", "tembro.app", QtWarningMsg},
    };
    for (const Case& c : cases) {
        const DebugLog::Class got = DebugLog::classify(QString::fromUtf8(c.line));
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
        // addresses.
        EXPECT_STREQ(got.category->categoryName(), c.category) << c.line;
        EXPECT_EQ(got.level, c.level) << c.line;
    }
}

TEST(DebugLogFormat, journalGetsThePriorityAndOneLine) {
    // The numbers are syslog priorities, which systemd's journal reads from a "<n>" prefix. A
    // lower number is more severe: 7 is debug, 2 is critical.
    const struct {
        QtMsgType level;
        const char* priority;
    } cases[] = {{QtDebugMsg, "<7>"},
                 {QtInfoMsg, "<6>"},
                 {QtWarningMsg, "<4>"},
                 {QtCriticalMsg, "<3>"},
                 {QtFatalMsg, "<2>"}};
    // A line break inside the text would start another journal entry without a priority of its
    // own, so "a\nb" is joined into "a | b" and just the closing break remains.
    for (const auto& c : cases)
        EXPECT_EQ(DebugLog::format(c.level, QStringLiteral("Theme load error: a\nb"), true),
                  QByteArray(c.priority) + "Theme load error: a | b\n");
    // Elsewhere the time leads and no priority is written.
    const QByteArray plain = DebugLog::format(QtWarningMsg, QStringLiteral("Theme load error: a"), false);
    // The \S* after the milliseconds accepts a zone suffix of any form, or none, so the result
    // does not hang on the machine's time zone.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* Theme "
                                          "load error: a\\n$"))
            .match(QString::fromUtf8(plain))
            .hasMatch())
        << plain.constData();
}

TEST(DebugLogFormat, journalIsStderrOnlyWhenTheStreamMatches) {
    struct stat st {};
    ASSERT_EQ(fstat(STDERR_FILENO, &st), 0);
    // systemd sets JOURNAL_STREAM to the "device:inode" pair of the stream it connected to the
    // journal, so the same pair taken from stderr has to count as a match.
    const QByteArray own =
        QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so whether
    // it was set is remembered separately.
    const QByteArray saved = qgetenv("JOURNAL_STREAM");
    const bool hadIt = qEnvironmentVariableIsSet("JOURNAL_STREAM");
    const struct {
        QByteArray value;
        bool journal;
    } cases[] = {
        {own, true},
        // stderr redirected after systemd started the parent: another inode.
        {QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino) + 1),
         false},
        {"", false},
        {"garbage", false},
        {":12", false}};
    for (const auto& c : cases) {
        qputenv("JOURNAL_STREAM", c.value);
        // EXPECT and not ASSERT: a failed ASSERT would leave the test at once and skip putting the
        // variable back.
        EXPECT_EQ(DebugLog::stderrIsJournal(), c.journal) << c.value.constData();
    }
    qunsetenv("JOURNAL_STREAM");
    EXPECT_FALSE(DebugLog::stderrIsJournal());
    if (hadIt)
        qputenv("JOURNAL_STREAM", saved);
}

TEST(DebugLogFormat, stackTraceOnlyInDebugBuilds) {
#ifdef NDEBUG
    EXPECT_TRUE(stackTrace().isEmpty());
#else
    EXPECT_FALSE(stackTrace().isEmpty());
#endif
    // The start-up line that appends one keeps no dangling break in a release build.
    DebugLog::clearRecent();
    // In a release build stackTrace() is empty, so the text ends with the '\n', which must be gone
    // from the recent line. In a debug build just the number of entries is checked: a message with
    // a trace below it has to count as one.
    debugLog(QStringLiteral("AudioService init error: x") + QLatin1Char('\n') + stackTrace());
    ASSERT_EQ(DebugLog::recent().size(), 1);
#ifdef NDEBUG
    EXPECT_EQ(DebugLog::recent().front(), QStringLiteral("AudioService init error: x"));
#endif
    DebugLog::clearRecent();
}

} // namespace
