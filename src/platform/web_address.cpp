// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/web_address.h"

namespace web_address {

bool isWeb(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    // QUrl keeps schemes in lower case.
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<QString> checked(const QString& text) {
    QString trimmed = text.trimmed();
    if (!isWeb(QUrl(trimmed)))
        return std::nullopt;
    return trimmed;
}

} // namespace web_address
