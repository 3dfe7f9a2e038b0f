// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme/app_theme.h"

#include <vector>

namespace {

// Builds the table of theme palettes and turns its rows into the long-lived theme objects that QML
// reads. The small helpers shape literals into colours and gradients while the table is filled;
// appThemeFor() then makes one AppTheme per row on its first call and looks themes up by type.
// Those objects refer to the rows instead of copying them, so the table has to stay in place and
// unchanged once it is built. Colours go through fromRgba because it keeps the top byte as alpha,
// which the plain QColor(QRgb) constructor ignores.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}
QColor white(int alpha) {
    return AppTheme::white(alpha);
}
// Scales the alpha the colour already has and rounds to the nearest step: 0xFF7F5AF0 at 35 gives
// 255 * 35 / 100 = 89.25, so alpha 89, and at 30 it gives 76.5, so alpha 77. The red, green and
// blue parts stay as they are.
QColor percent(QRgb value, int opacity) {
    return AppTheme::withOpacity(value, opacity);
}
// Colours keep the order of the arguments, from the top left corner to the bottom right. The stops
// carry no positions, so adding a third colour, as sakura's album gradient does, moves the second
// to the middle.
ThemeGradient diagonal(std::initializer_list<QRgb> colors) {
    ThemeGradient g{{}, ThemeGradient::Direction::topLeftToBottomRight};
    for (QRgb c : colors)
        g.colors << QColor::fromRgba(c);
    return g;
}
// Takes the stops from diagonal() and changes just the direction, so both helpers treat colours
// alike.
ThemeGradient across(std::initializer_list<QRgb> colors) {
    ThemeGradient g = diagonal(colors);
    g.direction = ThemeGradient::Direction::leftToRight;
    return g;
}

} // namespace

// Rows are filled by position, so their values must follow the member order of ThemePalette. Most
// neighbours are plain QColor values, and two swapped ones would still compile. In the stars row
// 0xFF0B0F1A is the background, 0xFF14192B the card, 0xFF7F5AF0 the primary colour, and 28 and 2
// are blur and spread. The rows also stand in enum order, which makes this the picker order. Scene
// names are written out because they can't be derived from the type: deepOcean uses
// "DeepOceanAbyssBackground".
const QList<ThemePalette>& themePalettes() {
    // background, card, primary, secondary, card border, subtitle, slider inactive, glow,
    // shadow blur and spread, title and album gradients, scene. Icons are white at 0xE6, text white,
    // the active slider track the primary colour, in every theme.
    static const QList<ThemePalette> palettes = {
        {AppThemeType::stars, argb(0xFF0B0F1A), argb(0xFF14192B), argb(0xFF7F5AF0), argb(0xFF2CB67D),
         white(0x1F), white(0x8A), white(0x24), percent(0xFF7F5AF0, 35), 28, 2,
         across({0xFF7F5AF0, 0xFFB8A4FF}), diagonal({0xFF7F5AF0, 0xFF2CB67D}), "StarsBackground"},
        {AppThemeType::galaxy, argb(0xFF090B18), argb(0xFF171A2E), argb(0xFF5E60CE), argb(0xFF7400B8),
         white(0x1A), white(0xB3), white(0x24), percent(0xFF5E60CE, 35), 30, 2,
         across({0xFF5E60CE, 0xFF7400B8}), across({0xFF6930C3, 0xFF80FFDB}), "GalaxyBackground"},
        {AppThemeType::aurora, argb(0xFF07111F), argb(0xFF111C2E), argb(0xFF8B5CF6), argb(0xFF22D3EE),
         white(0x1A), white(0xB3), white(0x24), percent(0xFF8B5CF6, 35), 30, 2,
         diagonal({0xFF8B5CF6, 0xFF22D3EE}), diagonal({0xFF6D28D9, 0xFF06B6D4}), "AuroraBackground"},
        {AppThemeType::sakura, argb(0xFF1D1025), argb(0xFF2A1833), argb(0xFFFF5FA2), argb(0xFFFFC1DC),
         percent(0xFFFFC1DC, 20), white(0xB3), white(qRound(0xFF * 0.15)), percent(0xFFFF5FA2, 40), 32, 3,
         diagonal({0xFFFF5FA2, 0xFFFFC1DC}), diagonal({0xFFFF5FA2, 0xFFFF8FBF, 0xFFFFC1DC}),
         "SakuraBackground"},
        {AppThemeType::ocean, argb(0xFF061A2F), argb(0xFF102842), argb(0xFF2196F3), argb(0xFF26C6DA),
         white(0x1A), white(0xB3), white(0x24), percent(0xFF2196F3, 30), 25, 2,
         across({0xFF2196F3, 0xFF26C6DA}), across({0xFF1565C0, 0xFF26C6DA}), "OceanBackground"},
        {AppThemeType::autumn, argb(0xFF22140A), argb(0xFF382214), argb(0xFFFF9800), argb(0xFFFF5722),
         white(0x1A), white(0xB3), white(0x24), percent(0xFFFF9800, 35), 28, 2,
         across({0xFFFF9800, 0xFFFF5722}), across({0xFFFFB300, 0xFFD84315}), "AutumnBackground"},
        {AppThemeType::bubbles, argb(0xFF071E26), argb(0xFF12303A), argb(0xFF00BCD4), argb(0xFF4DD0E1),
         white(0x1A), white(0xB3), white(0x24), percent(0xFF00BCD4, 35), 28, 2,
         across({0xFF00BCD4, 0xFF4DD0E1}), across({0xFF0097A7, 0xFF80DEEA}), "BubblesBackground"},
        {AppThemeType::ember, argb(0xFF0F0B0A), argb(0xFF241816), argb(0xFFFF7043), argb(0xFFFFB300),
         white(0x1A), white(0xB3), white(0x24), percent(0xFFFF7043, 35), 30, 2,
         across({0xFFFF7043, 0xFFFFB300}), across({0xFFD84315, 0xFFFF9800}), "EmberBackground"},
        {AppThemeType::emeraldMatrix, argb(0xFF021008), argb(0xFF061A0E), argb(0xFF00E676), argb(0xFF10B981),
         percent(0xFF00E676, 20), white(0xB3), white(0x24), percent(0xFF00E676, 40), 25, 1,
         diagonal({0xFF00E676, 0xFF34D399}), diagonal({0xFF064E3B, 0xFF00E676}), "EmeraldMatrixBackground"},
        {AppThemeType::midnightNeon, argb(0xFF0A0514), argb(0xFF150A26), argb(0xFFD946EF), argb(0xFF8B5CF6),
         percent(0xFFD946EF, 30), white(0xB3), white(0x24), percent(0xFFD946EF, 40), 25, 1,
         diagonal({0xFFD946EF, 0xFF8B5CF6}), diagonal({0xFF4C1D95, 0xFFD946EF}), "MidnightNeonBackground"},
        {AppThemeType::sunsetVibe, argb(0xFF140813), argb(0xFF220E21), argb(0xFFF97316), argb(0xFFDB2777),
         percent(0xFFF97316, 30), white(0xB3), white(0x24), percent(0xFFF97316, 40), 25, 1,
         diagonal({0xFFF97316, 0xFFDB2777}), diagonal({0xFF701A75, 0xFFF97316}), "SunsetVibeBackground"},
        {AppThemeType::royalAmethyst, argb(0xFF090314), argb(0xFF140A24), argb(0xFFC084FC), argb(0xFFE879F9),
         percent(0xFFC084FC, 30), white(0xB3), white(0x24), percent(0xFFC084FC, 40), 25, 1,
         diagonal({0xFFC084FC, 0xFFE879F9}), diagonal({0xFF581C87, 0xFFC084FC}), "RoyalAmethystBackground"},
        {AppThemeType::cyberpunkGrid, argb(0xFF050511), argb(0xFF0A0F24), argb(0xFF06B6D4), argb(0xFFEC4899),
         percent(0xFF06B6D4, 30), white(0xB3), white(0x24), percent(0xFF06B6D4, 40), 25, 1,
         diagonal({0xFF06B6D4, 0xFFEC4899}), diagonal({0xFF3B0764, 0xFF06B6D4}), "CyberpunkGridBackground"},
        {AppThemeType::frostGlass, argb(0xFF060B12), argb(0xFF0F172A), argb(0xFF38BDF8), argb(0xFF93C5FD),
         percent(0xFF38BDF8, 30), white(0xB3), white(0x24), percent(0xFF38BDF8, 40), 25, 1,
         diagonal({0xFF38BDF8, 0xFFE0F2FE}), diagonal({0xFF0369A1, 0xFF38BDF8}), "FrostGlassBackground"},
        {AppThemeType::solarFlare, argb(0xFF160602), argb(0xFF260F05), argb(0xFFFF6D00), argb(0xFFFF3D00),
         percent(0xFFFF6D00, 30), white(0xB3), white(0x24), percent(0xFFFF6D00, 40), 25, 1,
         diagonal({0xFFFF6D00, 0xFFFFC107}), diagonal({0xFFB71C1C, 0xFFFF6D00}), "SolarFlareBackground"},
        {AppThemeType::deepOcean, argb(0xFF01040A), argb(0xFF050E1A), argb(0xFF0EA5E9), argb(0xFF0284C7),
         percent(0xFF0EA5E9, 30), white(0xB3), white(0x24), percent(0xFF0EA5E9, 40), 25, 1,
         diagonal({0xFF0EA5E9, 0xFF38BDF8}), diagonal({0xFF03224C, 0xFF0EA5E9}), "DeepOceanAbyssBackground"},
        {AppThemeType::volcano, argb(0xFF100303), argb(0xFF1F0606), argb(0xFFEF4444), argb(0xFFB91C1C),
         percent(0xFFEF4444, 30), white(0xB3), white(0x1F), percent(0xFFEF4444, 40), 25, 1,
         diagonal({0xFFEF4444, 0xFFF59E0B}), diagonal({0xFF7F1D1D, 0xFFEF4444}), "VolcanoBackground"},
        {AppThemeType::eclipse, argb(0xFF05050A), argb(0xFF0E0E1A), argb(0xFF3B82F6), argb(0xFF8B5CF6),
         white(0x1A), white(0xB3), white(0x24), percent(0xFF3B82F6, 35), 30, 2,
         diagonal({0xFF3B82F6, 0xFF8B5CF6}), diagonal({0xFF1E1B4B, 0xFF3B82F6}), "EclipseBackground"},
        {AppThemeType::darkRed, argb(0xFF0F0205), argb(0xFF1C0409), argb(0xFFE11D48), argb(0xFF9F1239),
         percent(0xFFE11D48, 30), white(0xB3), white(0x24), percent(0xFFE11D48, 40), 25, 1,
         diagonal({0xFFE11D48, 0xFFFB7185}), diagonal({0xFF881337, 0xFFE11D48}), "DarkRedBackground"},
    };
    // The list is built once, on the first call, and handed out by reference, so the addresses of
    // its rows stay the same between calls. The theme objects depend on that.
    return palettes;
}

// Returns the same pointer for a type on every call, so callers may keep it and must not delete
// it. The objects have no parent and belong to the thread that makes the first call, which
// therefore has to be the one whose QML engine reads them.
AppTheme* appThemeFor(AppThemeType type) {
    // Made on first use and never destroyed: the QML engine may read them until the very end. The list
    // itself is never destroyed either, so the themes stay owned by something at exit.
    static const auto* themes = [] {
        auto* all = new std::vector<AppTheme*>;
        // The loop variable must remain a reference: AppTheme stores a reference to the palette it
        // is given, and a copy made per round would be gone before the first colour is read.
        for (const ThemePalette& palette : themePalettes())
            all->push_back(new AppTheme(palette));
        return all;
    }();
    // The search compares types and not positions, so a reordered table would still give the right
    // theme. With two rows of one type the first would win.
    for (AppTheme* theme : *themes) {
        if (theme->type() == type)
            return theme;
    }
    // A type without a row gets the sakura theme. The fallback calls this function again, so the
    // sakura row must stay in the table or the recursion would have no end.
    return appThemeFor(AppThemeType::sakura);
}
