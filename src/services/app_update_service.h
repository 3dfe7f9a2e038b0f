// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>

/// Links to the app's pages in the app store. The operations belong to the class.
class AppUpdateService {
public:
    static AppUpdateService& instance();

    /// Opens the app's store page: the web form, else the store app's own form. True when one opened.
    static QCoro::Task<bool> launchPlayStoreAppPage();

private:
    AppUpdateService() = default;
};
