// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the parts of LocalMusicService: the path rules, the directory walk and the picker
// actions. Not for use outside the service and the tags it puts on its songs.

#include "models/song.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace local_music {

inline const QString kUnknownTag = QStringLiteral("<unknown>");

/// Paths typed or stored on Windows ("C:\Music", "\\server\share", "Music\a.mp3") are split at both
/// kinds of slash; Linux paths only at "/", because "\" is an ordinary character in a Linux file name.
bool isWindowsStyle(QStringView path);
/// The last segment of @p path, trailing separators ignored.
QStringView baseNameOf(QStringView path);
/// The file name without its last extension.
QString titleOf(QStringView fileName);
/// The same, as a view into @p fileName.
QStringView titleViewOf(QStringView fileName);
/// What LocalMusicService::_extractFolderName gives, as a view into @p filePath or into a constant.
QStringView folderNameViewOf(QStringView filePath);
/// The album id of the directory that holds @p filePath.
int64_t albumIdOf(const QString& filePath);
/// Files named on the command line may be relative to the working folder or given as file:// addresses
/// (as file managers pass them); this makes them absolute local paths.
QString resolveOpenedPath(const QString& path);
Song makeSong(int64_t id, const QString& path, QString title, const QString& folder, int64_t albumId);

} // namespace local_music
