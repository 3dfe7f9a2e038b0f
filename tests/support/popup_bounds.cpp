// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/popup_bounds.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

namespace popup_bounds {

namespace {

bool isPopup(const QObject* object) {
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), "QQuickPopup") == 0)
            return true;
    return false;
}

/// The item a popup draws in: the ancestor of its content that the window's overlay holds.
QQuickItem* popupItem(QObject* popup) {
    auto* item = popup->property("contentItem").value<QQuickItem*>();
    if (!item)
        item = popup->property("background").value<QQuickItem*>();
    while (item && item->parentItem() &&
           qstrcmp(item->parentItem()->metaObject()->className(), "QQuickOverlay") != 0)
        item = item->parentItem();
    return item && item->parentItem() ? item : nullptr;
}

/// Collects the popups among @p object's children, and among theirs down to the next item (items are
/// walked by the caller through the visual tree, where a page pushed on a stack or a list row has its
/// only link to the window).
void collect(QObject* object, QSet<QObject*>& seen, QList<QObject*>& found) {
    for (QObject* child : object->children()) {
        if (qobject_cast<QQuickItem*>(child) || seen.contains(child))
            continue;
        seen.insert(child);
        if (isPopup(child))
            found << child;
        collect(child, seen, found);
    }
}

void walk(QQuickItem* item, QSet<QObject*>& seen, QList<QObject*>& found) {
    if (!item || seen.contains(item))
        return;
    seen.insert(item);
    collect(item, seen, found);
    for (QQuickItem* child : item->childItems())
        walk(child, seen, found);
    // QObject children that are items but sit elsewhere in the visual tree, or in none yet.
    for (QObject* child : item->children())
        if (auto* childItem = qobject_cast<QQuickItem*>(child))
            walk(childItem, seen, found);
}

} // namespace

QList<QObject*> all(QQuickWindow* window) {
    QList<QObject*> found;
    if (!window)
        return found;
    QSet<QObject*> seen;
    // Popups parented to the window itself (or to objects under it that are not items).
    for (QObject* object : window->findChildren<QObject*>()) {
        if (qobject_cast<QQuickItem*>(object) || seen.contains(object))
            continue;
        seen.insert(object);
        if (isPopup(object))
            found << object;
    }
    // Everything in the visual tree: the pages a stack pushed, the rows a list made, the overlay with
    // the content of open popups (and popups made inside those).
    walk(window->contentItem(), seen, found);
    // The engine's other root objects and what hangs from them.
    if (QQmlEngine* engine = qmlEngine(window))
        if (auto* application = qobject_cast<QQmlApplicationEngine*>(engine))
            for (QObject* root : application->rootObjects()) {
                if (root == window || seen.contains(root))
                    continue;
                seen.insert(root);
                if (isPopup(root))
                    found << root;
                if (auto* rootItem = qobject_cast<QQuickItem*>(root))
                    walk(rootItem, seen, found);
                else
                    collect(root, seen, found);
            }
    return found;
}

namespace {

QList<QObject*> popupsOf(QQuickWindow* window) {
    return all(window);
}

} // namespace

QList<Settled> settled(QQuickWindow* window) {
    QList<Settled> result;
    if (!window)
        return result;
    for (QObject* popup : popupsOf(window)) {
        if (!popup->property("opened").toBool() || !popup->property("visible").toBool())
            continue;
        QQuickItem* item = popupItem(popup);
        if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
            continue;
        QString name = popup->objectName();
        if (name.isEmpty())
            name = QString::fromLatin1(popup->metaObject()->className());
        result.append({popup, name, item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))});
    }
    return result;
}

bool noneMoving(QQuickWindow* window) {
    if (!window)
        return true;
    for (QObject* popup : popupsOf(window))
        if (popup->property("visible").toBool() != popup->property("opened").toBool())
            return false;
    return true;
}

void expectInside(QQuickWindow* window) {
    if (!window || !window->isVisible())
        return;
    // Just after a resize the scene has not caught up with the window yet: nothing has settled.
    const QQuickItem* root = window->contentItem();
    if (!root || root->width() != window->width() || root->height() != window->height())
        return;
    // Half a pixel of rounding either way is not a fault.
    const QRectF inside = QRectF(0, 0, window->width(), window->height()).adjusted(-0.5, -0.5, 0.5, 0.5);
    static std::set<std::tuple<std::string, const QObject*, int, int, int, int>> reported;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string testName =
        test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
    for (const Settled& shown : settled(window)) {
        if (inside.contains(shown.bounds))
            continue;
        const QRect at = shown.bounds.toRect();
        if (!reported.emplace(testName, shown.popup, at.x(), at.y(), at.width(), at.height()).second)
            continue;
        ADD_FAILURE() << "popup " << shown.name.toStdString() << " settled outside the window: x "
                      << shown.bounds.x() << ", y " << shown.bounds.y() << ", " << shown.bounds.width()
                      << " x " << shown.bounds.height() << " in a window of " << window->width() << " x "
                      << window->height();
    }
}

void expectInsideEveryWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(window))
            expectInside(quick);
}

} // namespace popup_bounds
