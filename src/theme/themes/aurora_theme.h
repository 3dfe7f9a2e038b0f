// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Northern lights: violet into cyan.
class AuroraTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    // Gives the aurora look as literal colours, the same values as the aurora row of the palette
    // table, so a change in one place doesn't reach the other.
    AppThemeType type() const override { return AppThemeType::aurora; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF07111F); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF8B5CF6); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF22D3EE); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF111C2E); }
    QColor cardBorderColor() const override { return white(0x1A); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    // Follows primaryColor(), whereas the title gradient and the glow repeat 0xFF8B5CF6 and need
    // their own edit.
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        return {{QColor::fromRgba(0xFF8B5CF6), QColor::fromRgba(0xFF22D3EE)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        return {{QColor::fromRgba(0xFF6D28D9), QColor::fromRgba(0xFF06B6D4)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    // 35% of alpha 255 is 89.25, rounded to 89.
    QColor glowColor() const override { return withOpacity(0xFF8B5CF6, 35); }
    // One shadow with blur 30 and spread 2, in whatever colour glowColor() returns.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 30, 2}}; }
};
