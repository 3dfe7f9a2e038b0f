// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

/// Supplies the font family of each interface language. Poppins is bundled in the resources; the Noto
/// families come from the system (fonts-noto-core). Nothing is fetched at run time.
class FontProvider {
public:
    /// Registers the bundled fonts once; answers the families that could be registered.
    static QStringList ensureLoaded();
    /// The family for a language code: Devanagari for hi and mr, Gujarati, Gurmukhi, Nastaliq for ur,
    /// Poppins for every other code.
    static QString familyFor(const QString& languageCode);
    /// The line height, as a multiple of the font's own line spacing, that wrapped text of a language
    /// needs: Nastaliq's stacked letters reach beyond the ascent and descent its font declares, so
    /// lines at the font's spacing touch; 1 for every other language.
    static double lineHeightFor(const QString& languageCode);
    /// Where the ink of a one-line text sits, as the distance of its vertical centre below the baseline
    /// (negative above it). A label is centred on an icon or a box by this, not by the font's declared
    /// ascent and descent: Nastaliq declares far more ascent than its letters use, so a label centred by
    /// its line box sits visibly low.
    static qreal inkCentreBelowBaseline(const QFont& font, const QString& text);
    /// How far the ink of a one-line text reaches above its baseline.
    static qreal inkAboveBaseline(const QFont& font, const QString& text);
};
