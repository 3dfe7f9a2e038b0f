// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <QCoroTask>

/// Links to the app's pages in the app store, built from the store settings ("store_base_url",
/// "store_app_id", "store_developer_id"). The operations belong to the class.
class AppUpdateService {
public:
    static AppUpdateService& instance();

    /// The app's page, web form: <store>/store/apps/details?id=<app id>.
    static QUrl appPageUrl();
    /// The same page in the form the store app on a device opens: market://details?id=<app id>.
    static QUrl appPageMarketUrl();
    /// The maker's page: <store>/store/apps/dev?id=<developer id>.
    static QUrl developerPageUrl();

    /// Opens the app's store page: the web form, else the store app's own form. True when one opened.
    static QCoro::Task<bool> launchPlayStoreAppPage();
    /// Opens the maker's developer page; true when it opened.
    static QCoro::Task<bool> launchPlayStoreDeveloperPage();

private:
    AppUpdateService() = default;
};
