// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

/// Settings whose values are ours to choose: service addresses, store links, user agents, folders.
/// Each has a built-in default; an optional "settings.json" in the config folder overrides it, and an
/// environment variable TEMBRO_<NAME> (upper case) overrides both.
class AppSettings {
public:
    static AppSettings& instance();

    /// The effective value of @p name; empty for an unknown name without override.
    QString value(const QString& name) const;
    /// A comma-separated value split into its trimmed, non-empty items.
    QStringList list(const QString& name) const;
    /// Built-in defaults, in a stable order (for README and --help).
    static const QList<QPair<QString, QString>>& defaults();

    /// Folder that holds "settings.json": TEMBRO_CONFIG_DIR, else the user's config location.
    static QString configDir();
    /// The absolute folder of the preferences store and caches: the "data_dir" setting, a relative
    /// value (or one starting with "~") taken from the user's home folder, else the user's data
    /// folder. The folder in use is logged once.
    static QString dataDir();
    /// The user's data folder for this program, where the data live without a "data_dir" setting.
    static QString defaultDataDir();
    /// Re-reads the environment and "settings.json" (tests change them).
    void reload();
    /// Test override that wins over everything; an empty text removes it.
    void setOverride(const QString& name, const QString& value);

private:
    AppSettings();
    QHash<QString, QString> _file;
    QHash<QString, QString> _overrides;
};
