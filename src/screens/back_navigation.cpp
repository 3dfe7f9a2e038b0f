// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/back_navigation.h"

#include <algorithm>

int BackNavigation::add(Handler handler) {
    const int id = _nextId++;
    _handlers.push_back({id, std::move(handler), QJSValue()});
    return id;
}

void BackNavigation::remove(int id) {
    std::erase_if(_handlers, [id](const Entry& e) { return e.id == id; });
}

void BackNavigation::addHandler(const QJSValue& handler) {
    if (!handler.isCallable())
        return;
    // A handler that throws has not taken the action; the next one is asked.
    add([handler]() mutable {
        const QJSValue answer = handler.call();
        return !answer.isError() && answer.toBool();
    });
    _handlers.back().function = handler;
}

void BackNavigation::removeHandler(const QJSValue& handler) {
    std::erase_if(_handlers, [&](const Entry& e) { return e.function.strictlyEquals(handler); });
}

BackNavigation::Outcome BackNavigation::back(int routeDepth, const QString& frontPage) {
    // A handler may remove itself or others while it runs, so the newest-first order is fixed up front.
    std::vector<int> order;
    for (auto it = _handlers.rbegin(); it != _handlers.rend(); ++it)
        order.push_back(it->id);
    for (int id : order) {
        const auto it =
            std::find_if(_handlers.begin(), _handlers.end(), [id](const Entry& e) { return e.id == id; });
        if (it == _handlers.end())
            continue;
        const Handler handler = it->handler; // a copy: the entry may go while the handler runs
        if (handler())
            return Taken;
    }
    // The main navigation is the root page: it never closes, so back on it is the window's.
    if (routeDepth > 1 && frontPage != QLatin1String("mainNavigation"))
        return ClosePage;
    return NotTaken;
}
