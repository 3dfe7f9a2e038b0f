// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// The hook for a now-playing panel on the desktop's home screen. It has no operations; start-up
/// creates it so that a native panel can be attached later.
class NowPlayingWidgetService {
public:
    static NowPlayingWidgetService& instance();
    bool active() const { return _active; }

private:
    NowPlayingWidgetService() = default;
    bool _active = false;
};
