// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/font_provider.h"

#include "platform/debug_log.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

// Registers the bundled font files with Qt and answers, for a language or a text, which family to
// use, how far apart lines sit and where the ink lies. Only the loading keeps state, in two
// statics. It needs a QGuiApplication: a call made before one exists returns an empty list and
// leaves the loading to a later call.
QStringList FontProvider::ensureLoaded() {
    static QStringList families;
    static bool loaded = false;
    if (loaded || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return families;
    // Set before the loop, so a file that fails is reported once and not tried again.
    loaded = true;
    const QDir dir(QStringLiteral(":/assets/fonts"));
    for (const QString& file :
         dir.entryList({QStringLiteral("*.woff"), QStringLiteral("*.ttf")}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) {
            debugLog(QStringLiteral("Font load error: ") + file);
            continue;
        }
        // One file can hold several families and several files can share one; each name is listed
        // once.
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family))
                families << family;
    }
    return families;
}

QString FontProvider::familyFor(const QString& languageCode) {
    if (languageCode == QLatin1String("hi") || languageCode == QLatin1String("mr"))
        return QStringLiteral("Noto Sans Devanagari");
    if (languageCode == QLatin1String("gu"))
        return QStringLiteral("Noto Sans Gujarati");
    if (languageCode == QLatin1String("pa"))
        return QStringLiteral("Noto Sans Gurmukhi");
    if (languageCode == QLatin1String("ur"))
        return QStringLiteral("Noto Nastaliq Urdu");
    return QStringLiteral("Poppins");
}

double FontProvider::lineHeightFor(const QString& languageCode) {
    // The ink of a line of Noto Nastaliq Urdu is about 1.13 times its declared line spacing; the rest
    // keeps the lines apart.
    return languageCode == QLatin1String("ur") ? 1.3 : 1.0;
}

qreal FontProvider::inkCentreBelowBaseline(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    // The rectangle is relative to the baseline with y growing downwards: ink from -10 to 2 has
    // its centre at -4, above the baseline.
    const QRectF ink = metrics.tightBoundingRect(text);
    // No ink (empty or blank text): the middle of the capitals stands in.
    if (ink.isEmpty())
        return -metrics.capHeight() / 2;
    return ink.center().y();
}

qreal FontProvider::inkAboveBaseline(const QFont& font, const QString& text) {
    // The top is negative above the baseline, so the sign is turned: -10 gives 10.
    return -QFontMetricsF(font).tightBoundingRect(text).top();
}
