// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// Turns SIGTERM, SIGINT and SIGHUP into an orderly QCoreApplication::quit(), so a session logout or
/// Ctrl+C in a terminal runs the same shutdown as closing the window (the last position is saved).
/// Call once, after the application object exists.
void quitOnTerminationSignals();
