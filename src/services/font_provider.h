// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
};
