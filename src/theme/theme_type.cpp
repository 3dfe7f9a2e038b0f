// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme/theme_type.h"

#include <array>

namespace {

// Converts theme types to and from their names and picker indexes, all through this one table. A
// name's position must equal its enum value: index 8 is "emeraldMatrix" both ways. Names are also
// what the preferences hold, so renaming one makes choices stored under it unreadable.
const std::array<const char*, appThemeTypeCount> kNames = {
    "stars",      "galaxy",        "aurora",        "sakura",        "ocean",
    "autumn",     "bubbles",       "ember",         "emeraldMatrix", "midnightNeon",
    "sunsetVibe", "royalAmethyst", "cyberpunkGrid", "frostGlass",    "solarFlare",
    "deepOcean",  "volcano",       "eclipse",       "darkRed",
};

} // namespace

QList<AppThemeType> allAppThemeTypes() {
    QList<AppThemeType> all;
    for (int i = 0; i < appThemeTypeCount; ++i)
        all << static_cast<AppThemeType>(i);
    return all;
}

QString appThemeTypeName(AppThemeType type) {
    // at() throws for a value outside the enum instead of reading past the table.
    return QString::fromLatin1(kNames.at(static_cast<size_t>(type)));
}

std::optional<AppThemeType> appThemeTypeFromName(const QString& name) {
    for (int i = 0; i < appThemeTypeCount; ++i)
        if (name == QLatin1String(kNames[static_cast<size_t>(i)]))
            return static_cast<AppThemeType>(i);
    return std::nullopt;
}

std::optional<AppThemeType> appThemeTypeFromIndex(qint64 index) {
    // Checked at full 64-bit width before the cast, so a huge stored number can't wrap into a
    // valid index.
    if (index < 0 || index >= appThemeTypeCount)
        return std::nullopt;
    return static_cast<AppThemeType>(index);
}

QStringList appThemeTypeNames() {
    QStringList names;
    for (const char* n : kNames)
        names << QString::fromLatin1(n);
    return names;
}
