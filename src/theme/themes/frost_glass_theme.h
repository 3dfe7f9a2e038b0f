// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Icy sky blues.
class FrostGlassTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::frostGlass; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF060B12); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF38BDF8); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF93C5FD); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF0F172A); }
    // Built from the primary sky blue with 30 as the opacity argument; glowColor() uses the same
    // blue with 40.
    QColor cardBorderColor() const override { return withOpacity(0xFF38BDF8, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Fades from the primary accent to an almost white blue (224, 242, 254), so the end stop
        // is far lighter than secondaryColor(), which neither gradient uses.
        return {{QColor::fromRgba(0xFF38BDF8), QColor::fromRgba(0xFFE0F2FE)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Goes the other way in brightness: a darker blue first, then the primary accent.
        return {{QColor::fromRgba(0xFF0369A1), QColor::fromRgba(0xFF38BDF8)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFF38BDF8, 40); }
    // Calling glowColor() keeps the shadow and the glow the same colour.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
