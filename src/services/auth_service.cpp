// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/auth_service.h"

QCoro::Task<> AuthService::syncProfileToCloud(ProfilePatch patch) {
    if (syncObserver)
        syncObserver(patch);
    // Nobody is signed in, and a signed-out user has nothing to upload.
    co_return;
}

QCoro::Task<> AuthService::syncDnaToCloud(int64_t totalSeconds, QString playCountsJson) {
    if (dnaSyncObserver)
        dnaSyncObserver(totalSeconds, playCountsJson);
    // Signed out: nothing to post.
    co_return;
}
