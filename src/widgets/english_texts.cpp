// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/english_texts.h"

#include <QHash>

// The table is built once, on the first call, and shared by later ones.
QString EnglishTexts::text(const QString& key) const {
    static const QHash<QString, QString> english = {
        {QStringLiteral("tooltip_favorite"), QStringLiteral("Favorite")},
    };
    return english.value(key, key);
}
