// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

} // namespace test_util
