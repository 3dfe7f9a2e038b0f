// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

/// Builds file trees for file-system tests with plain system calls: fast enough for tens of thousands
/// of files, and able to make names that are not valid UTF-8 (paths are raw bytes here).
namespace temp_tree {

/// Creates every missing directory of @p dir (like mkdir -p).
inline bool makeDirs(const QByteArray& dir) {
    for (qsizetype i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            const QByteArray part = dir.left(i);
            if (::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

/// Creates the file @p path (and its directories) holding @p content.
inline bool makeFile(const QByteArray& path, const QByteArray& content = {}) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makeDirs(path.left(slash)))
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok =
        content.isEmpty() || ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}

/// Deletes @p dir and everything below it without following links. QDir cannot do this for names that
/// are not valid UTF-8, and QTemporaryDir would leave such trees behind.
inline void removeAll(const QByteArray& dir) {
    ::nftw(
        dir.constData(),
        [](const char* path, const struct stat*, int type, struct FTW*) {
            if (type == FTW_DP || type == FTW_DNR)
                ::chmod(path, 0700), ::rmdir(path);
            else
                ::unlink(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

inline QByteArray bytes(const QString& path) {
    return path.toUtf8();
}

} // namespace temp_tree
