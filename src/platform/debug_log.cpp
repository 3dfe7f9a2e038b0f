// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/debug_log.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>
#ifndef NDEBUG
#include <execinfo.h>
#endif

// Turns free-text debug lines into categorised log output. A one-argument write() finds the area
// and level by matching the line's prefix against a table, then passes on to the full write(),
// which drops disabled lines, keeps the rest in memory and hands each to the sink or, without one,
// to standard error. format() shapes that output for a terminal or for the systemd journal, and
// journal() remembers which of the two applies. Qt's own messages share only the formatting: their
// handler goes straight to standard error, so they appear neither in recent() nor in the sink.
Q_LOGGING_CATEGORY(lcApp, "tembro.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAudio, "tembro.audio", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLibrary, "tembro.library", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPodcasts, "tembro.podcasts", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRadio, "tembro.radio", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAccount, "tembro.account", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCast, "tembro.cast", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDesktop, "tembro.desktop", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPrefs, "tembro.prefs", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "tembro.ui", QtWarningMsg)

namespace {

// The limit counts lines, not bytes, and a line holding a stack trace counts as one.
constexpr size_t kKeptLines = 2000;

// A static inside a function is built on first use, so a line logged while other globals are still
// being constructed finds a ready list. sink() relies on the same.
std::deque<QString>& lines() {
    static std::deque<QString> l;
    return l;
}

std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}

// Read once and kept, so changing the variable after the first line reached this check has no
// effect. Only its presence counts: an empty value or "0" silences standard error as well.
bool quiet() {
    static const bool q = qEnvironmentVariableIsSet("TEMBRO_QUIET_LOG");
    return q;
}

// The check costs a system call, so its answer is kept for the life of the process. Redirecting
// standard error after the first call goes unnoticed.
bool journal() {
    static const bool j = DebugLog::stderrIsJournal();
    return j;
}

// One row of the table. The category is held as the function that Q_LOGGING_CATEGORY defines, not
// as its result, so building the table creates no category. Order matters where prefixes overlap:
// "toggleFavorite " must stand before "toggle", or favourite errors would be filed under audio.
// "Cache move error: x" fails "Cache move: " at the colon and falls to "Cache move ", which makes
// it a warning.
struct Prefix {
    const char* text;
    const QLoggingCategory& (*category)();
    QtMsgType level;
};

// The fixed prefixes by area, the first match wins: a specific routine line comes before the
// general prefix of its area. A line no prefix matches is a warning of the app.
const Prefix kPrefixes[] = {
    // Start-up, exit and requests from other starts.
    {"Data folder: ", lcApp, QtInfoMsg},
    {"Single instance: handed ", lcApp, QtInfoMsg},
    {"Single instance", lcApp, QtWarningMsg},
    {"Opened from another start: ", lcApp, QtInfoMsg},
    {"Action from another start", lcApp, QtInfoMsg},
    {"Startup error: ", lcApp, QtWarningMsg},
    {"Post-launch error: ", lcApp, QtWarningMsg},
    {"Exit error: ", lcApp, QtWarningMsg},
    {"Signal handling ", lcApp, QtWarningMsg},

    // Playback.
    {"AudioService.init() succeeded.", lcAudio, QtInfoMsg},
    {"Trying audio source: ", lcAudio, QtDebugMsg},
    {"Loaded OK: ", lcAudio, QtDebugMsg},
    {"advance to index ", lcAudio, QtDebugMsg},
    {"Reconnecting to ", lcAudio, QtInfoMsg},
    {"Sleep timer: pausing playback", lcAudio, QtInfoMsg},
    {"Audio", lcAudio, QtWarningMsg}, // engine, sink, handler, AudioService, AudioSession
    {"Source failed (", lcAudio, QtWarningMsg},
    {"Playback failed (", lcAudio, QtWarningMsg},
    {"Reconnect to ", lcAudio, QtWarningMsg},
    {"PlayerService ", lcAudio, QtWarningMsg},
    {"Sleep timer", lcAudio, QtWarningMsg},
    {"Seek to ", lcAudio, QtWarningMsg},
    {"Loop seek ", lcAudio, QtWarningMsg},
    {"Restore last played ", lcAudio, QtWarningMsg},
    {"ReplayGain ", lcAudio, QtWarningMsg},
    {"Equalizer", lcAudio, QtWarningMsg},
    {"FX ", lcAudio, QtWarningMsg},
    {"Native effects ", lcAudio, QtWarningMsg},
    {"Vibe DNA ", lcAudio, QtWarningMsg},
    {"VisualizerService ", lcAudio, QtWarningMsg},
    {"Beat-sync ", lcAudio, QtWarningMsg},
    {"Follow the music ", lcAudio, QtWarningMsg},
    {"volume boost ", lcAudio, QtWarningMsg},
    {"restore ", lcAudio, QtWarningMsg}, // restore volume / playback modes
    {"restoreLastPlayed ", lcAudio, QtWarningMsg},
    {"auto-advance ", lcAudio, QtWarningMsg},
    {"play", lcAudio, QtWarningMsg}, // play(), playQueue, playSong, playNext, playUpcoming
    {"setQueue ", lcAudio, QtWarningMsg},
    {"addToQueue ", lcAudio, QtWarningMsg},
    {"next failed", lcAudio, QtWarningMsg},
    {"previous failed", lcAudio, QtWarningMsg},
    {"seek failed", lcAudio, QtWarningMsg},
    {"stop failed", lcAudio, QtWarningMsg},
    {"toggleFavorite ", lcLibrary, QtWarningMsg},
    {"toggle", lcAudio, QtWarningMsg}, // togglePlayPause, toggleShuffle
    {"cycleRepeatMode ", lcAudio, QtWarningMsg},
    {"setLoopMode ", lcAudio, QtWarningMsg},
    {"setLoudnessGain ", lcAudio, QtWarningMsg},
    {"setEqualizerGains ", lcAudio, QtWarningMsg},
    {"Action error: ", lcAudio, QtWarningMsg},

    // The music library.
    {"addMusicFolder ", lcLibrary, QtWarningMsg},
    {"removeMusicFolder ", lcLibrary, QtWarningMsg},
    {"openAudioFiles ", lcLibrary, QtWarningMsg},
    {"Open error: ", lcLibrary, QtWarningMsg},
    {"Library ", lcLibrary, QtWarningMsg},
    {"Album", lcLibrary, QtWarningMsg},
    {"Artwork ", lcLibrary, QtWarningMsg},
    {"Tag cache ", lcLibrary, QtWarningMsg},
    {"Playlist", lcLibrary, QtWarningMsg},
    {"Favorites ", lcLibrary, QtWarningMsg},
    {"Clear favorites ", lcLibrary, QtWarningMsg},
    {"isFavorite ", lcLibrary, QtWarningMsg},
    {"History", lcLibrary, QtWarningMsg},
    {"Clear history ", lcLibrary, QtWarningMsg},
    {"Lyrics ", lcLibrary, QtWarningMsg},

    // Podcasts and radio.
    {"Podcast", lcPodcasts, QtWarningMsg},
    {"OPML ", lcPodcasts, QtWarningMsg},
    {"Episode speed ", lcPodcasts, QtWarningMsg},
    {"Radio ", lcRadio, QtWarningMsg},
    {"Add station ", lcRadio, QtWarningMsg},
    {"Custom stations ", lcRadio, QtWarningMsg},
    {"Recent online ", lcRadio, QtWarningMsg},

    // The account.
    {"Account ", lcAccount, QtWarningMsg},
    {"syncProfileToCloud ", lcAccount, QtWarningMsg},
    {"resetCloudProfile ", lcAccount, QtWarningMsg},
    {"Profile save ", lcAccount, QtWarningMsg},
    {"Privacy page ", lcAccount, QtWarningMsg},
    {"Network Error: ", lcAccount, QtWarningMsg},

    // Casting.
    {"cast: looking for renderers on ", lcCast, QtDebugMsg},
    {"cast: found renderer ", lcCast, QtInfoMsg},
    {"cast: renderer left: ", lcCast, QtInfoMsg},
    {"cast: ignored ", lcCast, QtInfoMsg},
    {"cast: a renderer did not answer", lcCast, QtInfoMsg},
    {"cast", lcCast, QtWarningMsg},
    {"reconnect failed: ", lcCast, QtWarningMsg},

    // The desktop.
    {"MPRIS media session on ", lcDesktop, QtInfoMsg},
    {"MPRIS ", lcDesktop, QtWarningMsg},
    {"Notification ", lcDesktop, QtWarningMsg},
    {"Inhibit ", lcDesktop, QtWarningMsg},
    {"Tray ", lcDesktop, QtWarningMsg},
    {"Shortcut ", lcDesktop, QtWarningMsg},
    {"Open link ", lcDesktop, QtWarningMsg},
    {"OpenUri ", lcDesktop, QtWarningMsg},
    {"Play Store ", lcDesktop, QtWarningMsg},
    {"Share ", lcDesktop, QtWarningMsg},
    {"Desktop setting ", lcDesktop, QtWarningMsg},
    {"Widget service ", lcDesktop, QtWarningMsg},

    // Preferences and files.
    {"Cache move: ", lcPrefs, QtInfoMsg},
    {"Cache move ", lcPrefs, QtWarningMsg},
    {"Preferences store ", lcPrefs, QtWarningMsg},
    {"Settings ", lcPrefs, QtWarningMsg},
    {"Reset error: ", lcPrefs, QtWarningMsg},
    {"integrity check ", lcPrefs, QtWarningMsg},

    // Looks and language.
    {"Renderer: ", lcUi, QtInfoMsg},
    {"Theme ", lcUi, QtWarningMsg},
    {"Font load ", lcUi, QtWarningMsg},
    {"Localization ", lcUi, QtWarningMsg},
    {"Locale ", lcUi, QtWarningMsg},
    {"Reduce motion ", lcUi, QtWarningMsg},
    {"Window state ", lcUi, QtWarningMsg},
};

// Passes true for the journal form without checking, because installMessageHandler() installs it
// only when standard error is the journal. qFormatLogMessage applies Qt's message pattern first,
// so a category name set there survives.
void journalHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::fputs(DebugLog::format(type, qFormatLogMessage(type, context, message), true).constData(), stderr);
    // The line is written before the process ends, so the cause of a fatal message still reaches
    // the journal.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

// The comparison is case-sensitive and anchored at the start, and it walks the table for each
// line. The returned pointer stays valid because the categories are static objects.
DebugLog::Class DebugLog::classify(const QString& line) {
    for (const Prefix& p : kPrefixes)
        if (line.startsWith(QLatin1String(p.text)))
            return {&p.category(), p.level};
    return {&lcApp(), QtWarningMsg};
}

void DebugLog::write(const QString& line) {
    const Class c = classify(line);
    write(*c.category, c.level, line);
}

void DebugLog::write(const QLoggingCategory& category, QtMsgType level, const QString& text) {
    // A line the rules reject leaves no trace at all: recent() and the sink miss it too. Tests
    // that look for an info or debug line have to enable its category first.
    if (!category.isEnabled(level))
        return;
    // A stack trace left empty (release builds) leaves no dangling line break behind.
    QString line = text;
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    // Stored before the sink and quiet checks, so recent() works whatever the output is. Inner
    // line breaks are kept here; only format() flattens them.
    auto& l = lines();
    l.push_back(line);
    // Each call adds one line, so removing one is enough to return to the limit: 2,001 becomes
    // 2,000.
    if (l.size() > kKeptLines)
        l.pop_front();
    // The sink receives the bare text, without time or priority, and takes precedence over the
    // quiet variable. It must not log through DebugLog itself, since that would call it again
    // without end.
    if (sink()) {
        sink()(line);
        return;
    }
    if (quiet())
        return;
    std::fputs(format(level, line, journal()).constData(), stderr);
}

// Builds a new list, so later writes or clearRecent() do not change what the caller holds.
QStringList DebugLog::recent() {
    return QStringList(lines().begin(), lines().end());
}

void DebugLog::clearRecent() {
    lines().clear();
}

// An empty function tests false in write(), which is how null brings standard error back.
void DebugLog::setSink(std::function<void(const QString&)> s) {
    sink() = std::move(s);
}

// The warning "a", line break, "b" becomes "<4>a | b" for the journal. Otherwise the local time
// with milliseconds and a space take the place of "<4>".
QByteArray DebugLog::format(QtMsgType level, const QString& line, bool journal) {
    // One line per event even when the error text itself spans lines.
    QString flat = line;
    // The journal starts a new entry at each line break, and only the first would carry the
    // priority.
    flat.replace(QLatin1Char('\n'), QLatin1String(" | "));
    // The journal stamps the time itself and reads the priority.
    const QByteArray head = journal ? journalPriority(level)
                                    : QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ';
    return head + flat.toLocal8Bit() + '\n';
}

bool DebugLog::stderrIsJournal() {
    // "device:inode" of the stream systemd connected; a redirected stderr keeps the variable but not the
    // file.
    const QByteArray value = qgetenv("JOURNAL_STREAM");
    const int colon = value.indexOf(':');
    // An unset variable gives an empty value and so -1; a value starting with a colon gives 0.
    // Neither holds a device number.
    if (colon <= 0)
        return false;
    bool devOk = false;
    bool inoOk = false;
    // For "8:4711" the colon is at 1, so the device is 8 and the inode 4711. A missing or
    // non-numeric half clears its flag and the answer is false.
    const qulonglong dev = value.left(colon).toULongLong(&devOk);
    const qulonglong ino = value.mid(colon + 1).toULongLong(&inoOk);
    struct stat st {};
    if (!devOk || !inoOk || fstat(STDERR_FILENO, &st) != 0)
        return false;
    // Both must match, as an inode number is unique only within its device.
    return static_cast<qulonglong>(st.st_dev) == dev && static_cast<qulonglong>(st.st_ino) == ino;
}

// The switch has no default, so the compiler can point out a level that was added but not handled.
// A value outside the enum gets the warning priority from the last line.
QByteArray DebugLog::journalPriority(QtMsgType level) {
    switch (level) {
    case QtDebugMsg:
        return QByteArrayLiteral("<7>"); // LOG_DEBUG
    case QtInfoMsg:
        return QByteArrayLiteral("<6>"); // LOG_INFO
    case QtWarningMsg:
        return QByteArrayLiteral("<4>"); // LOG_WARNING
    case QtCriticalMsg:
        return QByteArrayLiteral("<3>"); // LOG_ERR
    case QtFatalMsg:
        return QByteArrayLiteral("<2>"); // LOG_CRIT
    }
    return QByteArrayLiteral("<4>");
}

// Messages Qt emits before this call still go through its previous handler, so it belongs early in
// start-up.
void DebugLog::installMessageHandler() {
    if (journal())
        qInstallMessageHandler(journalHandler);
}

QString stackTrace() {
#ifdef NDEBUG
    return {};
#else
    // Deeper stacks are cut at 32 frames. The innermost come first, beginning with this function
    // itself.
    void* frames[32];
    const int n = backtrace(frames, 32);
    // Returns null when memory runs out; the loop condition then skips all frames and the result
    // is empty.
    char** symbols = backtrace_symbols(frames, n);
    QStringList lines;
    for (int i = 0; i < n && symbols; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    // The strings live in the same block as the array, so one free releases everything and the
    // single strings must not be freed.
    free(symbols);
    return lines.join(QLatin1Char('\n'));
#endif
}
