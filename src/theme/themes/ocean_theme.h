// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Open sea blues.
class OceanTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::ocean; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF061A2F); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF2196F3); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF26C6DA); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF102842); }
    // Neutral white-based outline; the blue accents play no part in it.
    QColor cardBorderColor() const override { return white(0x1A); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Primary blue to secondary cyan, both repeated as literals.
        return {{QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF26C6DA)},
                ThemeGradient::Direction::leftToRight};
    }
    ThemeGradient albumGradient() const override {
        // Shares its end stop with the title gradient, the secondary cyan, but starts from a
        // darker blue than the primary, so only a change of the secondary accent concerns this
        // line.
        return {{QColor::fromRgba(0xFF1565C0), QColor::fromRgba(0xFF26C6DA)},
                ThemeGradient::Direction::leftToRight};
    }
    // Passes 30 as the opacity argument for the primary blue; cardShadow() inherits that strength
    // because it calls this method.
    QColor glowColor() const override { return withOpacity(0xFF2196F3, 30); }
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 2}}; }
};
