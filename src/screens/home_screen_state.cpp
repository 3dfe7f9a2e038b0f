// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/home_screen_state.h"

#include "screens/view_source.h"
#include "services/locale_service.h"

#include <QVariantMap>

// Holds the selected tab and describes the fixed row of tabs the home screen is built from. A
// tab's place in the list returned by tabs is the index that setCurrentTab takes. A language
// change is passed on as a change of the tab bar key, which is put together anew from the current
// locale at each read.
HomeScreenState::HomeScreenState(QObject* parent) : QObject(parent) {
    connect(&LocaleService::instance(), &LocaleService::changed, this, &HomeScreenState::tabBarKeyChanged);
}

void HomeScreenState::setCurrentTab(int index) {
    // Selecting the current tab again sends no signal.
    if (index < 0 || index >= tabCount || index == _currentTab)
        return;
    _currentTab = index;
    Q_EMIT currentTabChanged();
}

QVariantList HomeScreenState::tabs() const {
    auto entry = [](const char* name, const char* icon, const char* key, const char* screen) {
        return QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("labelKey"), QString::fromLatin1(key)},
                           {QStringLiteral("screen"), QString::fromLatin1(screen)},
                           {QStringLiteral("source"), viewSource(QString::fromLatin1(screen))}};
    };
    // The order sets the tab indexes, 0 for myMusic to 5 for favorites, and the number of entries
    // must match tabCount, which bounds setCurrentTab.
    return {entry("myMusic", "library_music", "tab_my_music", "LibraryScreen"),
            entry("radio", "radio", "tab_radio", "RadioScreen"),
            entry("podcasts", "podcasts", "tab_podcasts", "PodcastsScreen"),
            entry("playlists", "queue_music", "tab_playlists", "PlaylistsScreen"),
            entry("recent", "history", "tab_recent", "RecentlyPlayedScreen"),
            entry("favorites", "favorite", "tab_favorites", "FavoritesScreen")};
}

QString HomeScreenState::tabBarKey() const {
    // The locale "de" gives "home_tabs_de".
    return QStringLiteral("home_tabs_") + LocaleService::instance().locale();
}
