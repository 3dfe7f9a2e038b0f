// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/now_playing_widget_service.h"

NowPlayingWidgetService& NowPlayingWidgetService::instance() {
    static NowPlayingWidgetService* service = new NowPlayingWidgetService(); // lives as long as the process
    return *service;
}
