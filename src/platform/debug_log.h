// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/// The debug log: one line per event, each starting with the fixed prefix of its area
/// ("playQueue failed: ", "Theme load error: "). Never shown to the user.
class DebugLog {
public:
    static void write(const QString& line);

    /// Lines written since the last clear, oldest first (the last 2,000 are kept).
    static QStringList recent();
    static void clearRecent();
    /// Replaces where lines go besides the in-memory list (standard error by default); null restores it.
    static void setSink(std::function<void(const QString&)> sink);
};

/// Shorthand for DebugLog::write.
inline void debugLog(const QString& line) {
    DebugLog::write(line);
}

/// The current call stack as text, one frame a line, for log lines about failures that need it.
QString stackTrace();
