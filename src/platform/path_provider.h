// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// Where the program keeps its files.
class PathProvider {
public:
    virtual ~PathProvider() = default;
    /// The application support folder (lyrics cache and other data); created on first call.
    virtual QString applicationSupportDirectory() = 0;
    /// A folder for files that may be thrown away (share images).
    virtual QString temporaryDirectory() = 0;
    /// The caches (tags, covers, lyrics): files the program can make again. Inside the application
    /// support folder unless a platform has a better place; created on first call.
    virtual QString cacheDirectory();
};

/// Desktop: the user's data folder (or the "data_dir" setting) and the user's own runtime folder.
class DesktopPathProvider : public PathProvider {
public:
    QString applicationSupportDirectory() override;
    QString temporaryDirectory() override;
    /// $XDG_CACHE_HOME/tembro-player for the default data folder; another data folder (a second
    /// profile, a test) keeps its caches in its own "cache" folder, so that two never share one.
    QString cacheDirectory() override;
};

/// Everything inside one given folder: the test double.
class FixedPathProvider : public PathProvider {
public:
    explicit FixedPathProvider(QString root) : _root(std::move(root)) {}
    QString applicationSupportDirectory() override;
    QString temporaryDirectory() override;
    QString cacheDirectory() override;

private:
    QString _root;
};
