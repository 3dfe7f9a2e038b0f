// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/about_dialog_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/app_update_service.h"
#include "services/localization.h"
#include "widgets/snack_bar_service.h"

#include <QPointer>

// Reads the version details from the platform's package info on each call, and opens the store
// page, showing an error snack bar on failure.
QString AboutDialogState::versionName() const {
    return Platform::instance().packageInfo().version();
}

QString AboutDialogState::buildNumber() const {
    return Platform::instance().packageInfo().buildNumber();
}

void AboutDialogState::visitStore() {
    fireAndForget(
        [](QPointer<AboutDialogState> self) -> QCoro::Task<> {
            // The pointer is a parameter, not a capture, because captures would die with the
            // temporary lambda while the coroutine is suspended.
            if (self)
                co_await self->_visitStore();
        }(this),
        QStringLiteral("Play Store launch failed: "));
}

QCoro::Task<bool> AboutDialogState::_visitStore() {
    // Taken before the await, because the dialog may be destroyed during it.
    const RequestTicket alive = _lifetime.ticket();
    Platform::instance().haptics().lightImpact();
    const bool opened = co_await AppUpdateService::launchPlayStoreDeveloperPage();
    if (!opened && alive)
        SnackBarService::instance().show(Localization::instance().tr(QStringLiteral("error_open_play_store")),
                                         SnackBarService::Error);
    co_return opened;
}
