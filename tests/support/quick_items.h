// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QQuickItem>
#include <QString>

namespace test_util {

/// The first item under @p root (breadth first, @p root included) with the object name @p name; with
/// @p visibleOnly, hidden items (a page of another tab, a closed view) are passed over.
inline QQuickItem* findItem(QQuickItem* root, const QString& name, bool visibleOnly = false) {
    if (!root)
        return nullptr;
    QList<QQuickItem*> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->objectName() == name && (!visibleOnly || item->isVisible()))
            return item;
        queue << item->childItems();
    }
    return nullptr;
}

/// Empty when the lines of the text item @p text are set at least as far apart as its letters are
/// tall (so wrapped lines do not touch); otherwise what was measured.
inline QString linesTouch(QQuickItem* text) {
    const QFont font = text->property("font").value<QFont>();
    const qreal ink = QFontMetricsF(font).tightBoundingRect(text->property("text").toString()).height();
    const int lines = std::max(1, text->property("lineCount").toInt());
    const qreal pitch = text->property("contentHeight").toReal() / lines;
    if (pitch >= ink - 0.5)
        return {};
    return QStringLiteral("%1: %2 lines %3 px apart, letters %4 px tall")
        .arg(text->objectName())
        .arg(lines)
        .arg(pitch)
        .arg(ink);
}

} // namespace test_util
