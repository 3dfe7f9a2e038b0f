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

/// The two hashes of a path, carried unit by unit over plain ASCII text, where lower-casing is one
/// comparison: the stable id's 32-bit FNV-1a over the lower-cased UTF-16 units, and the scan's seen-set
/// 64-bit FNV-1a over the normalised key (lower-cased, "/" as "\"). Text that is not plain ASCII takes
/// the general rules of LocalMusicService::_stableId and _normalizePath.
struct PathHash {
    static constexpr uint32_t kIdPrime = 16777619u;
    static constexpr uint64_t kKeyPrime = 1099511628211ull;

    uint32_t id = 2166136261u;
    uint64_t key = 14695981039346656037ull;

    /// Carries both hashes over @p text; false at the first unit that is not plain ASCII, and the hashes
    /// are then of no use.
    bool addAscii(QStringView text) {
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c >= 0x80)
                return false;
            const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
            id = (id ^ lower) * kIdPrime;
            key = (key ^ (lower == u'/' ? u'\\' : lower)) * kKeyPrime;
        }
        return true;
    }
    /// The stable id of the text hashed so far (at least one unit).
    int64_t stableId() const {
        // Clearing bit 31 after every step or once at the end gives the same value: the multiplier is
        // odd, so bit 31 never reaches the lower bits.
        const uint32_t h = id & 0x7FFFFFFFu;
        return h == 0 ? 1 : int64_t(h);
    }
};

} // namespace local_music
