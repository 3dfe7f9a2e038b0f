// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/debug_log.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <execinfo.h>

namespace {

// Keeps the newest log lines in memory and sends each one on to a replaceable sink or to standard
// error. A line is stored before its outlet is chosen, so it can be read back even when output is
// silenced.
constexpr size_t kKeptLines = 2000;

std::deque<QString>& lines() {
    static std::deque<QString> l;
    return l;
}

std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}

// Read once, so later changes to the variable have no effect. Being set is enough, even to an
// empty text.
bool quiet() {
    static const bool q = qEnvironmentVariableIsSet("TEMBRO_QUIET_LOG");
    return q;
}

} // namespace

void DebugLog::write(const QString& line) {
    auto& l = lines();
    l.push_back(line);
    if (l.size() > kKeptLines)
        l.pop_front();
    if (sink()) {
        sink()(line);
        return;
    }
    if (quiet())
        return;
    // One line per event even when the error text itself spans lines.
    QString flat = line;
    flat.replace(QLatin1Char('\n'), QLatin1String(" | "));
    std::fprintf(stderr, "%s %s\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)),
                 qPrintable(flat));
}

QStringList DebugLog::recent() {
    return QStringList(lines().begin(), lines().end());
}

void DebugLog::clearRecent() {
    lines().clear();
}

void DebugLog::setSink(std::function<void(const QString&)> s) {
    sink() = std::move(s);
}

QString stackTrace() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, n);
    QStringList lines;
    for (int i = 0; i < n && symbols; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    // One block holds the pointers and texts, so one free releases everything; null is harmless
    // here.
    free(symbols);
    return lines.join(QLatin1Char('\n'));
}
