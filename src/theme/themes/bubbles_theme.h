// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Underwater teal.
class BubblesTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    // Gives the bubbles look as literal colours, equal to the bubbles row of the palette table but
    // kept apart from it.
    AppThemeType type() const override { return AppThemeType::bubbles; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF071E26); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF00BCD4); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF4DD0E1); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF12303A); }
    QColor cardBorderColor() const override { return white(0x1A); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    // Alpha 0x24 is 36 of 255, about 14% white, which keeps the unplayed track well behind the
    // opaque active one.
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        return {{QColor::fromRgba(0xFF00BCD4), QColor::fromRgba(0xFF4DD0E1)},
                ThemeGradient::Direction::leftToRight};
    }
    ThemeGradient albumGradient() const override {
        // Starts darker and ends lighter than the title gradient, so neither stop comes from
        // primaryColor() or secondaryColor().
        return {{QColor::fromRgba(0xFF0097A7), QColor::fromRgba(0xFF80DEEA)},
                ThemeGradient::Direction::leftToRight};
    }
    // Written from the literal and not from primaryColor(), so the two have to be changed together
    // to keep the glow in the primary hue.
    QColor glowColor() const override { return withOpacity(0xFF00BCD4, 35); }
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 28, 2}}; }
};
