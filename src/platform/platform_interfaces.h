// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the services ask of the platform besides storage, network and paths: opening addresses,
// sharing, picking files, haptics, the package's identity and closing the window.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <optional>

/// Opens web addresses in the user's browser.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    /// True when the address was handed to a browser.
    virtual QCoro::Task<bool> launchUrl(QUrl url) = 0;
};

/// Shares files with a text, or a text alone.
class ShareFacility {
public:
    virtual ~ShareFacility() = default;
    virtual QCoro::Task<bool> shareFiles(QStringList paths, QString text) = 0;
    virtual QCoro::Task<bool> shareText(QString text) = 0;
};

/// One picked file; the path may be missing (a platform that gives only contents).
struct PickedFile {
    std::optional<QString> path;
    QString name;
};

/// The system's file dialogs.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    /// Several files with the given extensions (without dots), offered under the filter's name
    /// @p filterName; none when cancelled.
    virtual QCoro::Task<std::optional<QList<PickedFile>>>
    pickFiles(QString dialogTitle, bool allowMultiple, QStringList allowedExtensions, QString filterName) = 0;
    /// One folder; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> getDirectoryPath(QString dialogTitle) = 0;
    /// Where to save a file: the dialog proposes @p suggestedName and ends a typed name with the first
    /// of @p extensions. It does not ask about a file that already exists (the caller does, in its own
    /// words). None when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString dialogTitle, QString suggestedName,
                                                         QStringList extensions, QString filterName) = 0;
};

/// Light touches of the device's vibration motor; desktops have none.
class Haptics {
public:
    enum class Kind { light, medium, selection };
    virtual ~Haptics() = default;
    virtual void feedback(Kind kind) = 0;
    void lightImpact() { feedback(Kind::light); }
    void mediumImpact() { feedback(Kind::medium); }
    void selectionClick() { feedback(Kind::selection); }
};

/// The version name and build number from the build.
class PackageInfo {
public:
    virtual ~PackageInfo() = default;
    virtual QString appName() const = 0;
    virtual QString version() const = 0;
    virtual QString buildNumber() const = 0;
};

/// The platform's request to close the app window.
class WindowCloser {
public:
    virtual ~WindowCloser() = default;
    virtual void requestClose() = 0;
};
