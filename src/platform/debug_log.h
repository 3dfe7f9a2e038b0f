// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <functional>

// One logging category per area. Warnings and above show by default; QT_LOGGING_RULES
// ("tembro.*.debug=true", "tembro.cast.info=true" …) or --verbose show the rest.
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // "tembro.app": start-up, exit, other starts
Q_DECLARE_LOGGING_CATEGORY(lcAudio)    // "tembro.audio"
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)  // "tembro.library": folders, tags, playlists, favourites, history
Q_DECLARE_LOGGING_CATEGORY(lcPodcasts) // "tembro.podcasts"
Q_DECLARE_LOGGING_CATEGORY(lcRadio)    // "tembro.radio"
Q_DECLARE_LOGGING_CATEGORY(lcAccount)  // "tembro.account"
Q_DECLARE_LOGGING_CATEGORY(lcCast)     // "tembro.cast"
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)  // "tembro.desktop": MPRIS, notifications, tray, portals, links
Q_DECLARE_LOGGING_CATEGORY(lcPrefs)    // "tembro.prefs"
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // "tembro.ui": themes, fonts, languages, the renderer

/// The debug log: one line per event, each starting with the fixed prefix of its area
/// ("playQueue failed: ", "Theme load error: "). Never shown to the user.
class DebugLog {
public:
    /// The rules --verbose sets: every level of every area.
    static constexpr const char* kVerboseRules = "tembro.*=true";

    /// Writes @p line under the category and level its prefix belongs to (see classify()).
    static void write(const QString& line);
    /// Writes @p line under @p category at @p level, when the logging rules let it through.
    static void write(const QLoggingCategory& category, QtMsgType level, const QString& line);

    struct Class {
        const QLoggingCategory* category;
        QtMsgType level;
    };
    /// The area and level of a line, from its fixed prefix: routine events ("Data folder: ",
    /// "cast: found renderer ") are info or debug, everything else is a warning.
    static Class classify(const QString& line);

    /// Lines written since the last clear that passed the rules, oldest first (the last 2,000 are kept).
    static QStringList recent();
    static void clearRecent();
    /// Replaces where lines go besides the in-memory list (standard error by default); null restores it.
    static void setSink(std::function<void(const QString&)> sink);

    /// Whether standard error is the systemd journal (JOURNAL_STREAM names its device and inode).
    static bool stderrIsJournal();
    /// The "<N>" syslog priority the journal reads at the start of a line (sd-daemon style).
    static QByteArray journalPriority(QtMsgType level);
    /// @p line as standard error gets it: one line, after the time, or after the priority for the journal.
    static QByteArray format(QtMsgType level, const QString& line, bool journal);
    /// Sends Qt's own messages (QML warnings and the like) to the journal with their priority, when
    /// standard error is the journal; otherwise leaves Qt's handler alone.
    static void installMessageHandler();
};

/// Shorthand for DebugLog::write.
inline void debugLog(const QString& line) {
    DebugLog::write(line);
}

/// The current call stack as text, one frame a line, for log lines about failures that need it.
/// Empty in release builds.
QString stackTrace();
