// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/app_update_service.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"

#include <QUrl>
#include <QUrlQuery>

AppUpdateService& AppUpdateService::instance() {
    static AppUpdateService* service = new AppUpdateService(); // lives as long as the process
    return *service;
}

QCoro::Task<bool> AppUpdateService::launchPlayStoreAppPage() {
    const QUrl web(AppSettings::instance().value(QStringLiteral("store_app_url")));
    try {
        if (co_await Platform::instance().urlLauncher().launchUrl(web))
            co_return true;
    } catch (...) {
        debugLog(QStringLiteral("Play Store https launch failed: ") + errorText(std::current_exception()));
    }
    // The store app's own form names the same application id.
    const QString id = QUrlQuery(web).queryItemValue(QStringLiteral("id"));
    bool opened = false;
    try {
        opened = co_await Platform::instance().urlLauncher().launchUrl(
            QUrl(QStringLiteral("market://details?id=") + id));
    } catch (...) {
        debugLog(QStringLiteral("Play Store market launch failed: ") + errorText(std::current_exception()));
    }
    co_return opened;
}
