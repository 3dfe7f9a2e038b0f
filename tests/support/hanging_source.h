// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

namespace test_util {

/// A GStreamer source for "tembrohang:" addresses whose opening (its change to PAUSED) waits until the
/// test lets it go, like a file on a hung network mount; let go, it fails like a file that cannot be
/// opened. While an object of this class lives, every such open is held.
///
/// A held open gives up by itself after half a minute, so that a player which opens on its event loop
/// fails its test (nothing ran meanwhile) instead of hanging it.
class HangingOpen {
public:
    HangingOpen();
    ~HangingOpen();
    HangingOpen(const HangingOpen&) = delete;
    HangingOpen& operator=(const HangingOpen&) = delete;

    static QUrl url(const QString& name);
    /// Lets every held open go, and those that come later.
    void release();
    /// Whether an open is held right now.
    bool holding() const;
    /// How many opens have begun since this object was made.
    int opens() const;
};

} // namespace test_util
