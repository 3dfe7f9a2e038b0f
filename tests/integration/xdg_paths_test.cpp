// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's folders in a temporary home: caches under $XDG_CACHE_HOME (earlier versions' caches
// moved there once, nothing lost) and the music folder that user-dirs.dirs names.
#include "platform/app_settings.h"
#include "platform/cache_move.h"
#include "platform/path_provider.h"
#include "services/local_music_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Sets environment variables for its lifetime and puts the old values back.
class Env {
public:
    void set(const char* name, const QByteArray& value) {
        if (!_saved.contains(name))
            _saved.insert(name,
                          qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    void unset(const char* name) {
        if (!_saved.contains(name))
            _saved.insert(name,
                          qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qunsetenv(name);
    }
    ~Env() {
        for (auto it = _saved.cbegin(); it != _saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QHash<QByteArray, std::optional<QByteArray>> _saved;
};

} // namespace

TEST(CacheMove, earlierCachesMoveOnceAndNothingIsLost) {
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString cache = root.filePath(QStringLiteral("cache/tembro-player"));
    write(data + QStringLiteral("/tag_cache.sqlite"), "tags");
    write(data + QStringLiteral("/tag_cache.sqlite-wal"), "journal");
    write(data + QStringLiteral("/artwork_cache/cover-ab-96.jpg"), "small cover");
    write(data + QStringLiteral("/artwork_cache/cover-ab-512.jpg"), "large cover");
    write(data + QStringLiteral("/lyrics/7_original.lrc"), "[00:01.00] la");
    write(data + QStringLiteral("/preferences.sqlite"), "settings");

    const QStringList moved = cache_move::moveOldCaches(data, cache);
    EXPECT_EQ(moved, (QStringList{QStringLiteral("tag_cache.sqlite"), QStringLiteral("tag_cache.sqlite-wal"),
                                  QStringLiteral("artwork_cache"), QStringLiteral("lyrics")}));
    EXPECT_EQ(read(cache + QStringLiteral("/tag_cache.sqlite")), "tags");
    EXPECT_EQ(read(cache + QStringLiteral("/tag_cache.sqlite-wal")), "journal");
    EXPECT_EQ(read(cache + QStringLiteral("/artwork_cache/cover-ab-512.jpg")), "large cover");
    EXPECT_EQ(read(cache + QStringLiteral("/lyrics/7_original.lrc")), "[00:01.00] la");
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/artwork_cache")));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/tag_cache.sqlite")));
    EXPECT_EQ(read(data + QStringLiteral("/preferences.sqlite")), "settings") << "data stays data";

    // Once moved, nothing more happens; an old cache next to a newer one is left as it is.
    EXPECT_TRUE(cache_move::moveOldCaches(data, cache).isEmpty());
    write(data + QStringLiteral("/lyrics/8_original.lrc"), "old");
    EXPECT_TRUE(cache_move::moveOldCaches(data, cache).isEmpty());
    EXPECT_EQ(read(data + QStringLiteral("/lyrics/8_original.lrc")), "old");
    EXPECT_EQ(read(cache + QStringLiteral("/lyrics/7_original.lrc")), "[00:01.00] la");
    // The same folder for both (a platform without a cache folder of its own) moves nothing.
    EXPECT_TRUE(cache_move::moveOldCaches(data, data).isEmpty());
}

TEST(XdgPaths, cachesGoToTheUsersCacheFolderForTheDefaultDataFolder) {
    QTemporaryDir root;
    Env env;
    env.set("HOME", root.path().toUtf8());
    env.set("XDG_DATA_HOME", root.filePath(QStringLiteral("xdg-data")).toUtf8());
    env.set("XDG_CACHE_HOME", root.filePath(QStringLiteral("xdg-cache")).toUtf8());
    env.unset("TEMBRO_DATA_DIR");
    DesktopPathProvider paths;
    EXPECT_EQ(paths.cacheDirectory(), root.filePath(QStringLiteral("xdg-cache/tembro-player")));
    EXPECT_TRUE(QFileInfo(paths.cacheDirectory()).isDir());
    EXPECT_EQ(paths.applicationSupportDirectory(), root.filePath(QStringLiteral("xdg-data/tembro-player")));

    // Another data folder keeps caches of its own.
    env.set("TEMBRO_DATA_DIR", root.filePath(QStringLiteral("profile")).toUtf8());
    EXPECT_EQ(paths.cacheDirectory(), root.filePath(QStringLiteral("profile/cache")));
}

TEST(XdgPaths, theMusicFolderIsTheOneUserDirsNames) {
    QTemporaryDir root;
    Env env;
    const QString home = root.filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/Musik"));
    env.set("HOME", home.toUtf8());
    env.unset("USERPROFILE");
    env.unset("XDG_CONFIG_HOME");
    const QString userDirs = home + QStringLiteral("/.config/user-dirs.dirs");
    struct Case {
        QByteArray line;
        bool plainMusicExists;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", false, {home + QStringLiteral("/Musik")}},
        // Songs found in ~/Music before stay in the library.
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
         true,
         {home + QStringLiteral("/Musik"), home + QStringLiteral("/Music")}},
        // A disabled entry names the home folder: ~/Music, as without any entry.
        {"XDG_MUSIC_DIR=\"$HOME/\"\n", false, {home + QStringLiteral("/Music")}},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", false, {home + QStringLiteral("/Music")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString() + (c.plainMusicExists ? " with ~/Music" : ""));
        write(userDirs, c.line);
        if (c.plainMusicExists)
            QDir().mkpath(home + QStringLiteral("/Music"));
        else
            QDir(home + QStringLiteral("/Music")).removeRecursively();
        EXPECT_EQ(LocalMusicService::_defaultMusicFolders(), c.expected);
    }
}

// Inside a Flatpak sandbox share pictures go to the app's own runtime folder, the one folder of the
// sandbox's runtime folder that the host's file manager finds at the same path.
TEST(XdgPaths, sharePicturesGoWhereTheHostsFileManagerSeesThem) {
    QTemporaryDir root;
    Env env;
    const QString runtime = root.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.set("XDG_RUNTIME_DIR", runtime.toUtf8());
    env.unset("FLATPAK_ID");
    DesktopPathProvider paths;
    EXPECT_EQ(paths.temporaryDirectory(), runtime + QStringLiteral("/tembro-player"));
    env.set("FLATPAK_ID", "com.tembrolabs.TembroPlayer");
    EXPECT_EQ(paths.temporaryDirectory(),
              runtime + QStringLiteral("/app/com.tembrolabs.TembroPlayer/tembro-player"));
    env.set("FLATPAK_ID", "../escape");
    EXPECT_EQ(paths.temporaryDirectory(), runtime + QStringLiteral("/tembro-player"))
        << "an id is a name, never a path";
}
