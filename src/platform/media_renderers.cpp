// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media_renderers.h"

// Keeps the exception in the returned task until it is awaited, as the unreachable co_return makes
// this a coroutine.
QCoro::Task<QStringList> NoMediaRenderers::invoke(QString udn, QString, QString, Arguments, QStringList) {
    throw MediaRendererError(MediaRendererError::Kind::unknown, QStringLiteral("no renderer ") + udn);
    co_return {};
}
