// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Neon magenta at midnight; violet as the second accent, from its title gradient.
class MidnightNeonTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    // Reports which AppThemeType value this palette belongs to; two theme classes returning the
    // same value could not be told apart by it.
    AppThemeType type() const override { return AppThemeType::midnightNeon; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF0A0514); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFD946EF); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF8B5CF6); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF150A26); }
    // The magenta is the primary accent again as a literal, shared by the border, the glow and
    // both gradients; all of them need the same edit.
    QColor cardBorderColor() const override { return withOpacity(0xFFD946EF, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Magenta first and violet last, matching primaryColor() and secondaryColor().
        return {{QColor::fromRgba(0xFFD946EF), QColor::fromRgba(0xFF8B5CF6)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Here the magenta is the end stop instead, reached from a deep violet, so the accent sits
        // at the opposite corner from the title gradient.
        return {{QColor::fromRgba(0xFF4C1D95), QColor::fromRgba(0xFFD946EF)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFD946EF, 40); }
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
