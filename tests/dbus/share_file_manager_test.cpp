// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop sharing on this private session bus: the text goes to the clipboard, and the picture is shown
// by a file manager that speaks org.freedesktop.FileManager1, or its folder is opened when none does.
#include "platform/desktop_opener.h"
#include "platform/desktop_platform.h"
#include "platform/desktop_share_folder.h"
#include "support/test_util.h"

#include <QClipboard>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

/// A file manager that only remembers what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    QString startupId;
public Q_SLOTS:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startup) {
        shown = uris;
        startupId = startup;
    }
};

const QString kName = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

TEST(ShareOnTheDesktop, theFileManagerShowsThePictureAndTheTextIsOnTheClipboard) {
    // Its own connection, so the call travels through the bus like one to another program.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fakeFm"));
    ASSERT_TRUE(bus.isConnected()) << "run inside dbus-run-session";
    FakeFileManager manager;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.registerService(kName));

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tembro holographic card.png"));
    DesktopShareFacility facility;
    int foldersOpened = 0;
    desktop_share::openFolder() = [&](const QUrl&) { return ++foldersOpened > 0; };
    EXPECT_TRUE(test_util::run(facility.shareFiles({picture}, QStringLiteral("🎧 Now vibing"))));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("🎧 Now vibing"));
    EXPECT_EQ(foldersOpened, 0);
    desktop_share::openFolder() = nullptr;

    bus.unregisterService(kName);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fakeFm"));
}

TEST(ShareOnTheDesktop, withoutAFileManagerThePicturesFolderOpens) {
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kName).value());
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tembro_vibe_dna_card.png"));
    DesktopShareFacility facility;
    QList<QUrl> opened;
    desktop_share::openFolder() = [&](const QUrl& folder) {
        opened.append(folder);
        return true;
    };
    EXPECT_TRUE(test_util::run(facility.shareFiles({picture}, QStringLiteral("🧬 My Vibe DNA"))));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("🧬 My Vibe DNA"));
    desktop_share::openFolder() = nullptr;
}

// Without a file manager on the bus, the folder goes to the desktop's opener, whose exit status is
// the answer: one that finds no handler has not shown the picture.
TEST(ShareOnTheDesktop, anOpenerThatFailsIsAFailedShare) {
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kName).value());
    desktop_share::openFolder() = nullptr;
    const QString saved = desktop_opener::program();
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tembro_vibe_dna_card.png"));
    DesktopShareFacility facility;
    desktop_opener::program() = QStringLiteral("false");
    EXPECT_FALSE(test_util::run(facility.shareFiles({picture}, QStringLiteral("🧬 My Vibe DNA"))));
    desktop_opener::program() = QStringLiteral("true");
    EXPECT_TRUE(test_util::run(facility.shareFiles({picture}, QStringLiteral("🧬 My Vibe DNA"))));
    desktop_opener::program() = saved;
}

#include "share_file_manager_test.moc"
