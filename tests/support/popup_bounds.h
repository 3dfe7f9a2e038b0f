// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QObject;
class QQuickWindow;

/// Popups (sheets, dialogs, menus, tool tips) draw in the window's overlay, outside every layout, so
/// nothing but a check of their rectangles tells that one has come to rest beyond the window's edge.
/// Every wait of the test driver runs expectInsideEveryWindow(), so a UI test fails as soon as a popup
/// it opened settles anywhere but wholly inside its window.
namespace popup_bounds {

struct Settled {
    QObject* popup = nullptr;
    QString name;
    /// The popup's rectangle in window coordinates.
    QRectF bounds;
};

/// Every popup of @p window wherever it was made: on the window, on a page a stack pushed, in a list
/// row, inside another popup, or on another root object of the window's engine.
QList<QObject*> all(QQuickWindow* window);

/// The popups of @p window that have finished opening and are showing.
QList<Settled> settled(QQuickWindow* window);

/// Whether no popup of @p window is opening or closing right now.
bool noneMoving(QQuickWindow* window);

/// Fails the running test for each settled popup of @p window that does not lie wholly inside it. Each
/// popup is reported once per test and place, however often the check runs.
void expectInside(QQuickWindow* window);

/// The same for every Qt Quick window of the program.
void expectInsideEveryWindow();

} // namespace popup_bounds
