// SPDX-License-Identifier: GPL-3.0-or-later
// The path rules of LocalMusicService: ids, keys, folder names and titles, all derived from the path.
#include "services/local_music_paths.h"
#include "services/local_music_service.h"

#include "models/text_hash.h"
#include "platform/native_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <climits>
#include <utility>

#include <unistd.h>

namespace {

const QString kMusic = QStringLiteral("Music");

constexpr uint32_t kFnvOffset = 2166136261u;

using local_music::isWindowsStyle;

bool isSeparator(QChar c, bool windows) {
    return c == u'/' || (windows && c == u'\\');
}

qsizetype lastSeparator(QStringView path, bool windows) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i], windows))
            return i;
    }
    return -1;
}

QStringView withoutTrailingSeparators(QStringView path, bool windows) {
    while (!path.isEmpty() && isSeparator(path.back(), windows))
        path.chop(1);
    return path;
}

bool isDriveRoot(QStringView path) {
    return path.size() == 2 && path[1] == u':' && path[0].isLetter();
}

/// The path of the directory that holds @p filePath: "." for a bare name, the root itself for a file at
/// a root, the text before the last separator otherwise.
QString parentPathOf(const QString& filePath) {
    const bool windows = isWindowsStyle(filePath);
    const qsizetype sep = lastSeparator(filePath, windows);
    if (sep < 0)
        return QStringLiteral(".");
    QStringView parent = withoutTrailingSeparators(QStringView(filePath).left(sep), windows);
    if (parent.isEmpty())
        return filePath.left(1);
    if (windows && isDriveRoot(parent))
        return parent.toString() + filePath[sep];
    return parent.toString();
}

} // namespace

namespace local_music {

bool isWindowsStyle(QStringView path) {
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter())
        return true;
    if (path.startsWith(u"\\\\"))
        return true;
    return path.contains(u'\\') && !path.contains(u'/');
}

QStringView baseNameOf(QStringView path) {
    const bool windows = isWindowsStyle(path);
    path = withoutTrailingSeparators(path, windows);
    return path.mid(lastSeparator(path, windows) + 1);
}

QString titleOf(QStringView fileName) {
    return titleViewOf(fileName).toString();
}

QStringView titleViewOf(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

QStringView folderNameViewOf(QStringView filePath) {
    if (filePath.isEmpty())
        return kMusic;
    const bool windows = isWindowsStyle(filePath);
    const qsizetype sep = lastSeparator(filePath, windows);
    if (sep < 0)
        return kMusic; // a bare name: no parent to name
    const QStringView parent = withoutTrailingSeparators(filePath.left(sep), windows);
    if (parent.isEmpty() || (windows && isDriveRoot(parent)))
        return kMusic; // a file at the root of a drive or of the file system
    const QStringView name = parent.mid(lastSeparator(parent, windows) + 1);
    return name.isEmpty() ? QStringView(kMusic) : name;
}

int64_t albumIdOf(const QString& filePath) {
    return LocalMusicService::_stableId(QStringLiteral("album:") + parentPathOf(filePath));
}

/// Files named on the command line may be relative to the working folder or given as file:// addresses
/// (as file managers pass them). Songs need an absolute path: playback takes a path without a leading
/// "/" for a media-store id, and the same relative name means another file in another folder.
QString resolveOpenedPath(const QString& path) {
    if (path.startsWith(u"file://")) {
        const QUrl url(path);
        return url.isLocalFile() ? url.toLocalFile() : path;
    }
    if (path.isEmpty() || path.startsWith(u'/') || isWindowsStyle(path))
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return QDir::cleanPath(native_path::decode(cwd) + u'/' + path);
}

Song makeSong(int64_t id, const QString& path, QString title, const QString& folder, int64_t albumId) {
    return Song{.id = id,
                .title = std::move(title),
                .artist = kUnknownTag,
                .album = folder,
                .data = path,
                .folder = folder,
                .albumId = albumId,
                .uri = path};
}

} // namespace local_music

using namespace local_music;

int64_t LocalMusicService::_stableId(const QString& text) {
    if (text.isEmpty())
        return kFnvOffset;
    PathHash hash;
    if (hash.addAscii(text))
        return hash.stableId();
    hash.id = textHash32(text.toLower());
    return hash.stableId();
}

QString LocalMusicService::_normalizePath(const QString& path) {
    QString out(path.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    const QChar* src = path.constData();
    for (qsizetype i = 0; i < path.size(); ++i) {
        char16_t c = src[i].unicode();
        if (c >= 0x80)
            return QString(path).replace(u'/', u'\\').toLower();
        if (c == u'/')
            c = u'\\';
        else if (c >= u'A' && c <= u'Z')
            c += 32;
        dst[i] = QChar(c);
    }
    return out;
}

QString LocalMusicService::_extensionOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot).toLower();
}

QString LocalMusicService::_extractFolderName(const QString& filePath) {
    const QStringView name = folderNameViewOf(filePath);
    return name.data() == kMusic.data() ? kMusic : name.toString();
}

QString LocalMusicService::pJoin(const QString& base) {
    if (base.endsWith(u'/') || base.endsWith(u'\\'))
        return base + kMusic;
    return base + (isWindowsStyle(base) ? u'\\' : u'/') + kMusic;
}

QStringList LocalMusicService::_defaultMusicFolders() {
    // An empty USERPROFILE (as some Linux shells export it) should not hide HOME.
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty())
        return {pJoin(profile)};
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return {};
    const QString plain = pJoin(home);
    // The desktop's own music folder (xdg-user-dir MUSIC, from user-dirs.dirs); Qt answers ~/Music
    // when none is set. A disabled entry points at the home folder itself, which is no music folder.
    const QString xdg = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    if (xdg.isEmpty() || xdg == QDir::cleanPath(home) || xdg == plain)
        return {plain};
    // ~/Music stays in the library beside it when it exists: songs found there before are not lost.
    if (QFileInfo(plain).isDir())
        return {xdg, plain};
    return {xdg};
}

Song LocalMusicService::_songFromFile(const QString& path) {
    const QString folder = _extractFolderName(path);
    return makeSong(_stableId(path), path, titleOf(baseNameOf(path)), folder, albumIdOf(path));
}
