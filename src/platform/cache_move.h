// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace cache_move {

/// The caches earlier versions kept in the data folder, as names inside it.
QStringList names();

/**
 * @brief Moves the caches of earlier versions from @p dataDir into @p cacheDir, once.
 *
 * Each is renamed where both folders are on one file system, else copied and then removed; an entry
 * whose copy did not complete is left where it was (nothing is lost), and an entry the cache folder
 * already has stays in the data folder untouched. Answers the names moved.
 */
QStringList moveOldCaches(const QString& dataDir, const QString& cacheDir);

} // namespace cache_move
