// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

/// Opening an address with the desktop's default handler, and knowing whether it worked.
///
/// QDesktopServices::openUrl answers true as soon as `xdg-open` has started, whatever it then finds:
/// on a machine with no browser the link silently goes nowhere. Here the opener's exit status is the
/// answer: a program that cannot be started or exits with a non-zero status has failed.
namespace desktop_opener {

/// The program given the address as its one argument; "xdg-open" unless a test puts a stand-in here.
QString& program();

/// How long the opener may take before it is taken to have opened the address: some openers run the
/// handler in the foreground and return only when the user closes it.
inline constexpr std::chrono::seconds kStillRunningIsOpen{10};

/// Runs program() with @p url and answers whether it opened it (exit status 0, or still running after
/// kStillRunningIsOpen). Never throws; a failure is logged in one line.
QCoro::Task<bool> open(QUrl url);

} // namespace desktop_opener
