// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <functional>

namespace desktop_share {

/// How desktop sharing opens a picture's folder when no file manager answers ShowItems on the session
/// bus. Empty: the desktop's default handler. Tests put a recorder here so nothing opens on the machine.
std::function<bool(const QUrl& folder)>& openFolder();

} // namespace desktop_share
