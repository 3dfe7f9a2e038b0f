// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/main_navigation_state.h"

#include "platform/platform.h"
#include "screens/view_source.h"

#include <QVariantMap>

// Keeps one selected index from 0 to sectionCount - 1, which a tap on a section sets and going
// back resets to 0. Both signal only when the index really moves, while the section list is built
// from fixed entries on request.
void MainNavigationState::select(int index) {
    if (index < 0 || index >= sectionCount)
        return;
    // The tap is felt even when the section is already selected, so this comes before the equality
    // check.
    Platform::instance().haptics().lightImpact();
    if (index == _selected)
        return;
    _selected = index;
    Q_EMIT selectedSectionChanged();
}

bool MainNavigationState::handleBack() {
    if (_selected == 0)
        return false;
    _selected = 0;
    Q_EMIT selectedSectionChanged();
    return true;
}

QVariantList MainNavigationState::sections() const {
    auto entry = [](const char* name, const char* icon, const char* key, const char* screen) {
        return QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("labelKey"), QString::fromLatin1(key)},
                           {QStringLiteral("screen"), QString::fromLatin1(screen)},
                           {QStringLiteral("source"), viewSource(QString::fromLatin1(screen))}};
    };
    return {entry("home", "library_music", "nav_library", "HomeScreen"),
            entry("studio", "tune", "nav_studio_fx", "StudioScreen"),
            entry("settings", "person", "nav_profile", "SettingsScreen")};
}
