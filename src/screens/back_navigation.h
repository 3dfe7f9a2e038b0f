// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

/**
 * @brief The order of the back action (Escape, Alt+Left, the Back key, the mouse's back button).
 *
 * First the newest back handler that takes it (an open library folder closes, the main navigation
 * returns to home); then the pushed page in front of the route stack closes; otherwise back is not the
 * app's and nothing happens. The route stack itself lives in QML (the app root), which asks here what to
 * do and pops when told.
 */
class BackNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// What one back action did. Capitalised so that QML can name them.
    enum Outcome {
        Taken,     ///< a back handler took it
        ClosePage, ///< the caller closes the pushed page in front
        NotTaken,  ///< not the app's: nothing happens
    };
    Q_ENUM(Outcome)

    /// Answers true when it took the back action.
    using Handler = std::function<bool()>;

    using QObject::QObject;

    /// Adds @p handler as the newest, asked before all others; answers the id that removes it.
    int add(Handler handler);
    void remove(int id);
    /// The QML form of add: @p handler is a function answering true when it took the back action.
    Q_INVOKABLE void addHandler(const QJSValue& handler);
    /// Removes the function @p handler added before.
    Q_INVOKABLE void removeHandler(const QJSValue& handler);

    /**
     * @brief Decides one back action.
     * @param routeDepth how many pages the route stack holds (0 when there is none yet)
     * @param frontPage the object name of the page in front ("mainNavigation" under no pushed page)
     */
    Q_INVOKABLE Outcome back(int routeDepth, const QString& frontPage);

private:
    struct Entry {
        int id;
        Handler handler;
        QJSValue function; // set for handlers added from QML, so that they can be removed by identity
    };
    std::vector<Entry> _handlers;
    int _nextId = 1;
};
