// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Cherry blossom pinks on plum.
class SakuraTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::sakura; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF1D1025); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFFF5FA2); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFFFFC1DC); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF2A1833); }
    // Uses the pale pink of secondaryColor(), not the primary accent, so the border and the glow
    // come from different colours.
    QColor cardBorderColor() const override { return withOpacity(0xFFFFC1DC, 20); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    // Works the argument out from a fraction: 255 × 0.15 is 38.25, which qRound turns into 38, or
    // 0x26.
    QColor sliderInactiveColor() const override { return white(qRound(0xFF * 0.15)); }
    ThemeGradient titleGradient() const override {
        return {{QColor::fromRgba(0xFFFF5FA2), QColor::fromRgba(0xFFFFC1DC)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Three stops: the two accents with a pink between them. The middle literal has to stay
        // between the outer ones if they change, or the blend is no longer steady.
        return {{QColor::fromRgba(0xFFFF5FA2), QColor::fromRgba(0xFFFF8FBF), QColor::fromRgba(0xFFFFC1DC)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFFF5FA2, 40); }
    // Tinted by glowColor(), hence by the stronger primary pink.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 32, 3}}; }
};
