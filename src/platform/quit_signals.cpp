// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/quit_signals.h"

#include "platform/debug_log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Carries a termination signal from its handler to the Qt event loop through a socket pair: the
// handler writes to end 0, and a notifier on end 1 drains it and quits the application.
int wakeFds[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe, read back on the event loop.
void onSignal(int signal) {
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(wakeFds[0], &byte, 1);
}

} // namespace

void quitOnTerminationSignals() {
    if (wakeFds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
        debugLog(QStringLiteral("Signal handling unavailable: socketpair failed"));
        return;
    }
    auto* notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        // Empties the socket, so several signals that arrive before the notifier runs lead to one
        // quit. The loop ends because the socket is non-blocking; a blocking one would stall the
        // event loop here.
        while (::read(wakeFds[1], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
