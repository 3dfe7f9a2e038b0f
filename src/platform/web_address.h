// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

/// The one rule for addresses that come from outside (directories, feeds, other servers): only http
/// and https addresses with a host are taken. Anything else (file:, data:, a bare path, a scheme some
/// plugin knows) could make the player read local files or devices on a server's word.
namespace web_address {

/// Whether @p url is an absolute http or https address naming a host.
bool isWeb(const QUrl& url);

/// @p text, trimmed, when it is such an address; none otherwise.
std::optional<QString> checked(const QString& text);

} // namespace web_address
