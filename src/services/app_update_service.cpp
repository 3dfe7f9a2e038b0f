// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/app_update_service.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"

#include <QUrlQuery>

namespace {

// Builds store addresses from the app settings and asks the platform's launcher to open them. Both
// web pages come from one helper and differ only in path and id setting; the market form has a
// fixed scheme and host. The launch operations turn exceptions into a log line and a false result,
// so a caller has only the returned bool to check.
QUrl storePage(const QString& path, const QString& idSetting) {
    QUrl url(AppSettings::instance().value(QStringLiteral("store_base_url")));
    // The setting supplies scheme and host; setPath and setQuery replace any path or query it
    // carries.
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), AppSettings::instance().value(idSetting));
    url.setQuery(query);
    return url;
}

} // namespace

AppUpdateService& AppUpdateService::instance() {
    static AppUpdateService* service = new AppUpdateService(); // lives as long as the process
    return *service;
}

QUrl AppUpdateService::appPageUrl() {
    return storePage(QStringLiteral("/store/apps/details"), QStringLiteral("store_app_id"));
}

QUrl AppUpdateService::appPageMarketUrl() {
    QUrl url(QStringLiteral("market://details"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), AppSettings::instance().value(QStringLiteral("store_app_id")));
    url.setQuery(query);
    return url;
}

QUrl AppUpdateService::developerPageUrl() {
    return storePage(QStringLiteral("/store/apps/dev"), QStringLiteral("store_developer_id"));
}

QCoro::Task<bool> AppUpdateService::launchPlayStoreAppPage() {
    try {
        // Only a true result ends the operation here. A launcher that answers false goes on to the
        // market form just as one that throws does, but without a log line.
        if (co_await Platform::instance().urlLauncher().launchUrl(appPageUrl()))
            co_return true;
    } catch (...) {
        debugLog(QStringLiteral("Play Store https launch failed: ") + errorText(std::current_exception()));
    }
    try {
        // This is the last attempt, so the launcher's answer is returned as it is, true or false.
        co_return co_await Platform::instance().urlLauncher().launchUrl(appPageMarketUrl());
    } catch (...) {
        debugLog(QStringLiteral("Play Store market launch failed: ") + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> AppUpdateService::launchPlayStoreDeveloperPage() {
    try {
        co_return co_await Platform::instance().urlLauncher().launchUrl(developerPageUrl());
    } catch (...) {
        debugLog(QStringLiteral("Play Store launch failed: ") + errorText(std::current_exception()));
    }
    co_return false;
}
