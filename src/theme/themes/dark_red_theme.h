// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Crimson on black.
class DarkRedTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    // The value that stands for this palette wherever a theme is handled as an AppThemeType.
    AppThemeType type() const override { return AppThemeType::darkRed; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF0F0205); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFE11D48); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF9F1239); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF1C0409); }
    // Holds its own copy of the crimson from primaryColor(); change one without the other and the
    // border no longer matches the accent.
    QColor cardBorderColor() const override { return withOpacity(0xFFE11D48, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    // Follows primaryColor() by calling it, unlike the border and the glow, which carry the
    // literal.
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Runs from the primary crimson to a lighter pink that no other method returns; the darker
        // secondaryColor() takes no part in either gradient.
        return {{QColor::fromRgba(0xFFE11D48), QColor::fromRgba(0xFFFB7185)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        return {{QColor::fromRgba(0xFF881337), QColor::fromRgba(0xFFE11D48)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFE11D48, 40); }
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
