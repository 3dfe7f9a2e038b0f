// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop implementations of the platform interfaces, installed by Platform::registerDesktop().

#include "platform/platform_interfaces.h"

class DesktopUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> launchUrl(QUrl url) override;
};

/// Desktops have no share sheet: the text goes to the clipboard and the files' folder opens in the
/// file manager, with the files selected where the file manager supports it.
class DesktopShareFacility : public ShareFacility {
public:
    QCoro::Task<bool> shareFiles(QStringList paths, QString text) override;
    QCoro::Task<bool> shareText(QString text) override;
};

class DesktopFilePicker : public FilePicker {
public:
    /// Where both dialogs open: the user's music folder when it exists, else the home folder.
    static QString startFolder();
    QCoro::Task<std::optional<QList<PickedFile>>> pickFiles(QString dialogTitle, bool allowMultiple,
                                                            QStringList allowedExtensions,
                                                            QString filterName) override;
    QCoro::Task<std::optional<QString>> getDirectoryPath(QString dialogTitle) override;
    QCoro::Task<std::optional<QString>> saveFile(QString dialogTitle, QString suggestedName,
                                                 QStringList extensions, QString filterName) override;
};

/// No motor: counts the requests so that tests can see them.
class DesktopHaptics : public Haptics {
public:
    void feedback(Kind kind) override;
    int count(Kind kind) const { return _counts[int(kind)]; }

private:
    int _counts[3] = {0, 0, 0};
};

class BuildPackageInfo : public PackageInfo {
public:
    QString appName() const override;
    QString version() const override;
    QString buildNumber() const override;
};

/// Closes every top-level window and leaves the event loop.
class DesktopWindowCloser : public WindowCloser {
public:
    void requestClose() override;
};
