// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_platform.h"

#include "build_info.h"
#include "platform/desktop_opener.h"
#include "platform/desktop_share_folder.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QWindow>

// Carries out desktop requests: opening links, sharing, choosing files, counting haptic requests,
// naming the build and closing the app. Links reach desktop_opener::open only if their scheme is
// on the list; a shared folder gets there only when the file manager's D-Bus call fails and no
// replacement function is set. The dialogs start in the same folder, are awaited instead of
// blocking, and answer nothing when the user cancels.
QCoro::Task<bool> DesktopUrlLauncher::launchUrl(QUrl url) {
    // Only web addresses: a stored or received text must never start a local program.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http") &&
                           url.scheme() != QLatin1String("mailto")))
        co_return false;
    co_return co_await desktop_opener::open(url);
}

// Returned by reference to a static, so a function assigned here stays in force for the whole
// process until another replaces it.
std::function<bool(const QUrl&)>& desktop_share::openFolder() {
    static std::function<bool(const QUrl&)> open;
    return open;
}

QCoro::Task<bool> DesktopShareFacility::shareText(QString text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
        co_return true;
    }
    co_return false;
}

QCoro::Task<bool> DesktopShareFacility::shareFiles(QStringList paths, QString text) {
    if (!text.isEmpty())
        co_await shareText(text);
    // Text alone ends here, and a call with neither text nor files answers false.
    if (paths.isEmpty())
        co_return !text.isEmpty();
    // File managers that speak org.freedesktop.FileManager1 open the folder with the files selected.
    QStringList uris;
    for (const QString& p : paths)
        uris << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(call, 3000);
    // A normal reply counts as shown; an error, or no answer within 3 seconds, falls through to
    // opening the folder.
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return true;
    // The first file alone decides the folder: for a/x.png and b/y.png it is a that opens.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath());
    const auto& open = desktop_share::openFolder();
    if (open)
        co_return open(folder);
    co_return co_await desktop_opener::open(folder);
}

QString DesktopFilePicker::startFolder() {
    // Qt answers the XDG music folder (user-dirs.dirs), or ~/Music when none is configured.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // Qt can return a location that does not exist on disk, so it is checked before a dialog
    // starts there.
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

namespace {

/// "Name (*.a *.A *.b *.B)": the filter line of a file dialog.
QString nameFilter(const QString& name, const QStringList& extensions) {
    QStringList patterns;
    // Extensions come without their dot. Both cases are listed because matching may be
    // case-sensitive: "Audio" with "mp3" gives "Audio (*.mp3 *.MP3)", which leaves out a mixed
    // "Mp3".
    for (const QString& ext : extensions)
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

/// Shows @p dialog and answers the first file or folder chosen, or nothing when the user cancels (or
/// the dialog went away meanwhile).
QCoro::Task<std::optional<QString>> firstChosen(QPointer<QFileDialog> dialog) {
    dialog->open();
    // The dialog can be destroyed while this is suspended, so the QPointer is tested before it is
    // used again.
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

} // namespace

QCoro::Task<std::optional<QList<PickedFile>>> DesktopFilePicker::pickFiles(QString dialogTitle,
                                                                           bool allowMultiple,
                                                                           QStringList allowedExtensions,
                                                                           QString filterName) {
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, dialogTitle);
    // The dialog must outlive its closing, as selectedFiles is read after finished; deleteLater
    // frees it instead.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setDirectory(startFolder());
    dialog->setNameFilter(nameFilter(filterName, allowedExtensions));
    dialog->open();
    // Awaited here and not through firstChosen, because the whole selection is wanted.
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    QList<PickedFile> picked;
    for (const QString& f : files)
        picked.append(PickedFile{f, QFileInfo(f).fileName()});
    co_return picked;
}

QCoro::Task<std::optional<QString>> DesktopFilePicker::getDirectoryPath(QString dialogTitle) {
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, dialogTitle);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setDirectory(startFolder());
    co_return co_await firstChosen(dialog);
}

QCoro::Task<std::optional<QString>> DesktopFilePicker::saveFile(QString dialogTitle, QString suggestedName,
                                                                QStringList extensions, QString filterName) {
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, dialogTitle);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The caller asks before replacing a file, in the app's own dialog and words.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setDirectory(startFolder());
    dialog->setNameFilter(nameFilter(filterName, extensions));
    // The first extension is the one added to a name typed without any: with "m3u" first, "mix"
    // becomes "mix.m3u". The order of the list therefore matters.
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    dialog->selectFile(suggestedName);
    co_return co_await firstChosen(dialog);
}

void DesktopHaptics::feedback(Kind kind) {
    // The enum value is the index into an array of three, so the values of Kind must stay within 0
    // to 2.
    ++_counts[int(kind)];
}

QString BuildPackageInfo::appName() const {
    return QStringLiteral("Tembro Player");
}
QString BuildPackageInfo::version() const {
    return QStringLiteral(TEMBRO_VERSION_NAME);
}
QString BuildPackageInfo::buildNumber() const {
    return QStringLiteral(TEMBRO_BUILD_NUMBER);
}

void DesktopWindowCloser::requestClose() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        w->close();
    // Asked for whatever close() answered, so neither a window that refuses nor the absence of
    // windows keeps this call from being made.
    QCoreApplication::quit();
}
