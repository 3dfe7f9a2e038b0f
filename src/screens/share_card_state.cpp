// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/share_card_state.h"

#include "platform/async.h"
#include "services/app_update_service.h"
#include "services/localization.h"
#include "services/share_service.h"
#include "widgets/snack_bar_service.h"

#include <QPointer>
#include <QQuickItem>

#include <functional>

namespace {

/// Closes @p dialog if it is still there (it may have been closed by the user meanwhile).
std::function<void()> closer(QObject* dialog) {
    // The guard is captured by value and turns null when the dialog is destroyed, so calling the
    // function late does nothing. The dialog is known only as a QObject, hence the call to close
    // by name.
    QPointer<QObject> guard(dialog);
    return [guard] {
        if (guard)
            QMetaObject::invokeMethod(guard.data(), "close");
    };
}

// Takes the task by value so that this coroutine's frame owns it until the share ends. It uses
// only singletons, so the message appears even if the ShareCardState is gone.
QCoro::Task<> tellOutcome(QCoro::Task<ShareService::Outcome> share) {
    const ShareService::Outcome outcome = co_await std::move(share);
    const Localization& l = Localization::instance();
    // Tested before ok, because a saved picture has its own message with the path; ok alone means
    // only the text copy is reported.
    if (!outcome.imagePath.isEmpty())
        SnackBarService::instance().show(
            l.tr(QStringLiteral("share_copied_picture_saved"), {{QStringLiteral("path"), outcome.imagePath}}),
            SnackBarService::Success);
    else if (outcome.ok)
        SnackBarService::instance().show(l.tr(QStringLiteral("share_text_copied")), SnackBarService::Success);
    else
        SnackBarService::instance().show(l.tr(QStringLiteral("share_failed")), SnackBarService::Error);
}

} // namespace

ShareCardState::ShareCardState(QObject* parent) : QObject(parent) {}

QString ShareCardState::storeLink() const {
    return ShareService::storeLink();
}

double ShareCardState::imageScale() const {
    return ShareService::kImageScale;
}

void ShareCardState::shareVibeDnaCard(QQuickItem* card, int level, const QString& tierTitle, qint64 minutes,
                                      QObject* dialog) {
    // If the share throws, tellOutcome ends at its co_await without a snack bar, and the exception
    // is left to fireAndForget with this prefix.
    fireAndForget(
        tellOutcome(ShareService::shareVibeDnaCardImage(card, level, tierTitle, minutes, closer(dialog))),
        QStringLiteral("Share failed: "));
}

void ShareCardState::shareHolographicCard(QQuickItem* card, const QString& title,
                                          const QString& displayArtist, QObject* dialog) {
    fireAndForget(
        tellOutcome(ShareService::shareHolographicCardImage(card, title, displayArtist, closer(dialog))),
        QStringLiteral("Share failed: "));
}

void ShareCardState::openStorePage() {
    // The result is awaited in a detached coroutine, so the click returns at once; only a false
    // answer shows a message.
    fireAndForget(
        [](QPointer<ShareCardState>) -> QCoro::Task<> {
            if (!co_await AppUpdateService::launchPlayStoreAppPage())
                SnackBarService::instance().show(
                    Localization::instance().tr(QStringLiteral("error_open_play_store")),
                    SnackBarService::Error);
        }(this),
        QStringLiteral("Play Store launch failed: "));
}
