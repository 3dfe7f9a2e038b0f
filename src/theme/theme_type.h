// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// The 19 visual themes, in the order of the settings picker. The index is also a legacy stored form.
enum class AppThemeType {
    stars,
    galaxy,
    aurora,
    sakura,
    ocean,
    autumn,
    bubbles,
    ember,
    emeraldMatrix,
    midnightNeon,
    sunsetVibe,
    royalAmethyst,
    cyberpunkGrid,
    frostGlass,
    solarFlare,
    deepOcean,
    volcano,
    eclipse,
    darkRed,
};

inline constexpr int appThemeTypeCount = 19;

/// Every type in picker order.
QList<AppThemeType> allAppThemeTypes();
/// The stored form of a type: its name ("emeraldMatrix").
QString appThemeTypeName(AppThemeType type);
/// The type whose name is exactly @p name (case matters), or none.
std::optional<AppThemeType> appThemeTypeFromName(const QString& name);
/// The type at picker index @p index, or none outside 0 … 18.
std::optional<AppThemeType> appThemeTypeFromIndex(qint64 index);
/// Every type's name in picker order.
QStringList appThemeTypeNames();
