// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/debug_log.h"
#include "platform/desktop_motion.h"
#include "platform/desktop_opener.h"
#include "platform/desktop_platform.h"
#include "platform/path_provider.h"
#include "platform/preferences_store.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

// Exercises the desktop side of the app: method and event channels, settings, file dialogs, link
// opening, coroutine helpers and the reduced-motion setting. Asynchronous calls are driven to
// their end by test_util::run, while dialogs and file watching are awaited by spinning the event
// loop until a condition holds. Many tests change process-wide state such as environment
// variables, the settings singleton or the opener program, so they save the old value first and
// put it back at the end. Tests that read the recent log clear it beforehand, so earlier messages
// do not count.
TEST(Channels, callsWithoutANativeSideFailAsMissingPlugin) {
    ChannelRegistry registry;
    const QString channel = QStringLiteral("com.tembrolabs.tembroplayer/cast");
    EXPECT_THROW(test_util::run(registry.invokeMethod(channel, QStringLiteral("castUrl"))),
                 MissingPluginException);

    // The handler is a coroutine, so its exception is kept in the task and surfaces where the task
    // is awaited. Other calls return "method:argument", which proves that both arrive.
    registry.setMethodHandler(channel, [](QString method, QVariant args) -> QCoro::Task<QVariant> {
        if (method == QLatin1String("fail"))
            throw PlatformException(QStringLiteral("E1"), QStringLiteral("refused"));
        co_return method + QLatin1Char(':') + args.toString();
    });
    EXPECT_EQ(test_util::run(registry.invokeMethod(channel, QStringLiteral("echo"), QStringLiteral("x")))
                  .toString(),
              QStringLiteral("echo:x"));
    // Caught by hand instead of with EXPECT_THROW because the error code has to be inspected too.
    try {
        test_util::run(registry.invokeMethod(channel, QStringLiteral("fail")));
        FAIL();
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code, QStringLiteral("E1"));
    }
    // Setting a null handler takes the registration away, and the channel behaves again as it did
    // before one was set.
    registry.setMethodHandler(channel, nullptr);
    EXPECT_THROW(test_util::run(registry.invokeMethod(channel, QStringLiteral("echo"))),
                 MissingPluginException);
}

TEST(Channels, eventStreamsDeliverAndCancel) {
    // Records who listens and how often a stream was cancelled. It is declared before the registry
    // and the owner, so it is destroyed after them.
    struct Source : EventSource {
        EventSubscription* listener = nullptr;
        int cancels = 0;
        void onListen(EventSubscription* s) override { listener = s; }
        void onCancel(EventSubscription*) override {
            ++cancels;
            listener = nullptr;
        }
    } source;
    ChannelRegistry registry;
    QObject owner;

    // No source is registered under this name. The caller still gets a subscription, and the
    // failure comes as an error signal on it, not as an exception.
    EventSubscription* orphan = registry.receiveBroadcastStream(QStringLiteral("none"), {}, &owner);
    QSignalSpy orphanErrors(orphan, &EventSubscription::error_);
    // The spy can only be attached once the subscription exists, so the error must come later from
    // the event loop. If it were emitted inside receiveBroadcastStream, this wait would time out.
    ASSERT_TRUE(orphanErrors.wait(2000));
    EXPECT_EQ(orphanErrors.at(0).at(0).toString(), QStringLiteral("MissingPluginException"));

    registry.setEventSource(QStringLiteral("bass"), &source);
    EventSubscription* sub = registry.receiveBroadcastStream(QStringLiteral("bass"), {}, &owner);
    QSignalSpy events(sub, &EventSubscription::event_);
    // onListen has run by the time the subscription is returned, without a turn of the event loop.
    ASSERT_EQ(source.listener, sub);
    source.listener->success(0.5);
    ASSERT_EQ(events.size(), 1);
    EXPECT_DOUBLE_EQ(events.at(0).at(0).toDouble(), 0.5);
    // Deleting the subscription is how a listener cancels: the source must be told once, and
    // before delete returns.
    delete sub;
    EXPECT_EQ(source.cancels, 1);
}

TEST(AppSettings, environmentBeatsFileBeatsDefault) {
    QTemporaryDir dir;
    const QByteArray oldConfig = qgetenv("TEMBRO_CONFIG_DIR");
    qputenv("TEMBRO_CONFIG_DIR", dir.path().toUtf8());
    // The test run points the radio directory at a closed port through the environment; this test reads
    // the file's value.
    const QByteArray oldMirrors = qgetenv("TEMBRO_RADIO_MIRRORS");
    qunsetenv("TEMBRO_RADIO_MIRRORS");
    {
        // The inner scope closes the file, so its content is on disk before reload() reads it.
        QFile f(QDir(dir.path()).filePath(QStringLiteral("settings.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The second mirror is padded with blanks on purpose: list() must return it trimmed.
        f.write(R"({"lrclib_base_url":"http://127.0.0.1:9/l","radio_mirrors":["http://a"," http://b "]})");
    }
    AppSettings& s = AppSettings::instance();
    // The instance is shared by the whole process and may hold values read from another folder, so
    // it has to read the file again.
    s.reload();
    EXPECT_EQ(s.value(QStringLiteral("lrclib_base_url")), QStringLiteral("http://127.0.0.1:9/l"));
    EXPECT_EQ(s.list(QStringLiteral("radio_mirrors")),
              (QStringList{QStringLiteral("http://a"), QStringLiteral("http://b")}));
    qputenv("TEMBRO_RADIO_MIRRORS", oldMirrors);
    // This key is not in the file written above, so the built-in default shows through.
    EXPECT_EQ(s.value(QStringLiteral("stream_user_agent")), QStringLiteral("TembroPlayer/1.0 (Windows)"));
    // No reload follows: the environment is consulted when a value is asked for. The variable is
    // the key in capitals behind TEMBRO_, so lrclib_base_url becomes TEMBRO_LRCLIB_BASE_URL.
    qputenv("TEMBRO_LRCLIB_BASE_URL", "http://env");
    EXPECT_EQ(s.value(QStringLiteral("lrclib_base_url")), QStringLiteral("http://env"));
    qunsetenv("TEMBRO_LRCLIB_BASE_URL");
    qputenv("TEMBRO_CONFIG_DIR", oldConfig);
    // Drops the temporary file's values from the shared instance, so later tests do not see them.
    // The check below confirms that the default address is back.
    s.reload();
    EXPECT_EQ(s.value(QStringLiteral("lrclib_base_url")), QStringLiteral("https://lrclib.net"));
}

TEST(AppSettings, aSettingsFileOfTheWrongShapeIsReportedAsSuch) {
    QTemporaryDir dir;
    AppSettings& settings = AppSettings::instance(); // made (and read once) before the log is watched
    const QByteArray oldConfig = qgetenv("TEMBRO_CONFIG_DIR");
    qputenv("TEMBRO_CONFIG_DIR", dir.path().toUtf8());
    // One row each for valid JSON that is not an object, for text that ends too early, and for
    // size. The last text is 1048576 letters plus 9 characters around them, so it is just over the
    // limit.
    const QList<QPair<QByteArray, QString>> cases = {
        {R"(["https://a", "https://b"])", QStringLiteral("the file holds no JSON object")},
        {R"({"data_dir": )", QStringLiteral("at offset")},
        // Valid JSON, but over the size a settings file may have: refused before it is read.
        {"{\"a\": \"" + QByteArray(1024 * 1024, 'x') + "\"}", QStringLiteral("larger than 1 MB")},
    };
    for (const auto& [text, reason] : cases) {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("settings.json")));
        // The rows share one file, so it must be truncated, or a shorter text would leave the tail
        // of the previous one behind.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // Closed by hand because reload() runs while f is still in scope, and buffered text would
        // otherwise not be on disk yet.
        f.close();
        DebugLog::clearRecent();
        settings.reload();
        const QStringList log = DebugLog::recent();
        // One bad file gives one message, and ASSERT protects the access to log[0] below.
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(
            log[0].startsWith(QStringLiteral("Settings error: ") + f.fileName() + QStringLiteral(": ")));
        EXPECT_TRUE(log[0].contains(reason)) << log[0].toStdString();
        // That is what Qt's JSON parser says when parsing succeeded. An array parses without
        // error, so passing the parser's own message on would tell the user nothing.
        EXPECT_FALSE(log[0].contains(QStringLiteral("no error occurred")));
    }
    qputenv("TEMBRO_CONFIG_DIR", oldConfig);
    settings.reload();
}

TEST(AppSettings, aRelativeDataFolderIsTakenFromHomeAndLogged) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldData = qgetenv("TEMBRO_DATA_DIR");
    // Home points to an empty temporary folder, so the expected paths are known and the real home
    // is not involved.
    qputenv("HOME", home.path().toUtf8());
    const QString elsewhere = QDir::currentPath();
    // A bare name and ~/ both resolve against home, and dots are cleaned away: ./a/../b ends as b
    // directly in home. An absolute path is taken as it is.
    const QList<QPair<QByteArray, QString>> cases = {
        {"tembro-data", home.path() + QStringLiteral("/tembro-data")},
        {"./a/../b", home.path() + QStringLiteral("/b")},
        {"~/x", home.path() + QStringLiteral("/x")},
        {"/abs/olute", QStringLiteral("/abs/olute")},
    };
    for (const auto& [setting, expected] : cases) {
        SCOPED_TRACE(setting.toStdString());
        qputenv("TEMBRO_DATA_DIR", setting);
        DebugLog::clearRecent();
        EXPECT_EQ(AppSettings::dataDir(), expected);
        // Comparing the whole list also shows that the folder is logged once and nothing else is.
        EXPECT_EQ(DebugLog::recent(), QStringList{QStringLiteral("Data folder: ") + expected});
        // The preferences database must lie directly in the same folder, not in one worked out by
        // a rule of its own.
        EXPECT_EQ(QFileInfo(SqlitePreferencesStore::defaultPath()).absolutePath(), expected);
    }
    // The support folder follows the same rule and never lands in the working folder.
    qputenv("TEMBRO_DATA_DIR", "rel-support");
    DesktopPathProvider paths;
    EXPECT_EQ(paths.applicationSupportDirectory(), home.path() + QStringLiteral("/rel-support"));
    // elsewhere is the working folder, where a relative path would land if it were used
    // unresolved.
    EXPECT_FALSE(QDir(elsewhere).exists(QStringLiteral("rel-support")));
    qputenv("HOME", oldHome);
    qputenv("TEMBRO_DATA_DIR", oldData);
}

namespace {

// The coroutine keeps only a reference to the picker, so the picker has to outlive the returned
// task.
QCoro::Task<> openFolderDialog(DesktopFilePicker& picker) {
    co_await picker.getDirectoryPath(QString::fromLatin1("Add music folder"));
}

QCoro::Task<> openFilesDialog(DesktopFilePicker& picker) {
    // A local list: g++ 12 cannot keep a braced list alive across co_await.
    QStringList extensions;
    extensions << QString::fromLatin1("mp3");
    co_await picker.pickFiles(QString::fromLatin1("Open audio files"), true, extensions,
                              QString::fromLatin1("Audio files"));
}

} // namespace

TEST(DesktopFilePicker, dialogsOpenInTheMusicFolderElseHome) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/config")));
    // Tunes exists and Gone, used in a later row, does not. That difference decides between the
    // music folder and the fallback to home.
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Tunes")));
    // The entry is written in the form the XDG file uses, with $HOME left in the text for the
    // reader to expand. The file is closed on return, before a dialog is opened.
    auto writeUserDirs = [&](const QByteArray& music) {
        QFile f(home.path() + QStringLiteral("/config/user-dirs.dirs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("XDG_MUSIC_DIR=\"" + music + "\"\n");
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString expected;
    };
    // Order matters, as the rows share one config file: each arrange step runs just before its own
    // check, and the last one removes what the second wrote.
    const QList<Case> cases = {
        {"XDG music folder", [&] { writeUserDirs("$HOME/Tunes"); }, home.path() + QStringLiteral("/Tunes")},
        {"XDG music folder missing", [&] { writeUserDirs("$HOME/Gone"); }, home.path()},
        {"no XDG entry, no ~/Music",
         [&] { QFile::remove(home.path() + QStringLiteral("/config/user-dirs.dirs")); }, home.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        DesktopFilePicker picker;
        // Pass 0 opens the folder dialog and pass 1 the files dialog, as both must start in the
        // same place. The pass number is printed on failure.
        for (int which = 0; which < 2; ++which) {
            std::optional<QCoro::Task<>> task;
            // The task has to be held while its dialog is open: it stays suspended until the
            // dialog is answered, and the optional lets it be moved out later.
            task.emplace(which == 0 ? openFolderDialog(picker) : openFilesDialog(picker));
            QFileDialog* dialog = nullptr;
            ASSERT_TRUE(test_util::spinUntil([&] {
                // The picker does not hand out its dialog, so it is searched for among the visible
                // top-level windows.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                        dialog = d;
                return dialog != nullptr;
            }));
            EXPECT_EQ(dialog->directory().absolutePath(), c.expected) << which;
            // Cancelling lets the suspended coroutine finish. Without it the run() below would
            // wait for an answer nobody gives.
            dialog->reject();
            test_util::run(std::move(*task));
        }
    }
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

namespace {

// Passes the picker's answer through, so the test can compare the chosen path once the dialog is
// accepted.
QCoro::Task<std::optional<QString>> openSaveDialog(DesktopFilePicker& picker) {
    QStringList extensions;
    extensions << QString::fromLatin1("m3u8") << QString::fromLatin1("m3u");
    co_return co_await picker.saveFile(QString::fromLatin1("Export playlist"),
                                       QString::fromLatin1("Road trip.m3u8"), extensions,
                                       QString::fromLatin1("Playlists"));
}

// Spins the event loop until a file dialog is visible and returns it, or null if none turned up in
// time, which is why callers assert on the result. Hidden dialogs are skipped, so one that was
// just answered is not returned again.
QFileDialog* shownFileDialog() {
    QFileDialog* dialog = nullptr;
    test_util::spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    });
    return dialog;
}

} // namespace

// The save dialog proposes the name, offers the playlist files by that name, and leaves the question
// about an existing file to the caller; the open dialog names its filter as it is told.
TEST(DesktopFilePicker, saveDialogProposesTheNameAndAsksNothingAboutAnExistingFile) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // Has the very name the dialog will propose, so accepting it means choosing a file that
    // already exists.
    QFile existing(home.path() + QStringLiteral("/Road trip.m3u8"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("#EXTM3U\n");
    existing.close();

    DesktopFilePicker picker;
    std::optional<QCoro::Task<std::optional<QString>>> task;
    task.emplace(openSaveDialog(picker));
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // Each extension is listed in small and capital letters, so files named either way are offered
    // on a case-sensitive file system.
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Playlists (*.m3u8 *.M3U8 *.m3u *.M3U)")});
    // The first extension in the list is the one added to a name typed without any.
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("m3u8"));
    EXPECT_EQ(dialog->selectedFiles().value(0), existing.fileName());
    // accept() is protected in QFileDialog, so it is called by name through the meta-object, as a
    // press of the save button would end up doing.
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(test_util::run(std::move(*task)), std::optional<QString>(existing.fileName()))
        << "no question of its own";

    std::optional<QCoro::Task<>> open;
    // The lambda takes the picker as a parameter and captures nothing, because the lambda object
    // is gone after this statement while its coroutine is still waiting for the dialog.
    open.emplace([](DesktopFilePicker& p) -> QCoro::Task<> {
        QStringList extensions;
        extensions << QString::fromLatin1("xspf");
        co_await p.pickFiles(QString::fromLatin1("Import playlist"), true, extensions,
                             QString::fromLatin1("Playlists"));
    }(picker));
    dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    // Same label as in the save dialog but another extension: the filter is built from what the
    // caller passes, not from a fixed list.
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Playlists (*.xspf *.XSPF)")});
    dialog->reject();
    test_util::run(std::move(*open));
    qputenv("HOME", oldHome);
}

// Opening a link succeeds only when the opener says so: its exit status, not its start, is the answer.
TEST(DesktopUrlLauncher, theOpenersExitStatusIsTheAnswer) {
    QTemporaryDir dir;
    const QString asked = dir.filePath(QStringLiteral("asked"));
    // Makes a small shell script that stands in for the system's opener: it writes its first
    // argument to the asked file and exits with the given status.
    auto opener = [&](int status) {
        const QString path = dir.filePath(QStringLiteral("opener-%1").arg(status));
        QFile script(path);
        // EXPECT and not ASSERT, because this lambda returns a value and ASSERT can only be used
        // in functions returning void.
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // printf '%s' adds no newline, so the recorded address can be compared exactly.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(asked)
                         .arg(status)
                         .toUtf8());
        script.close();
        // Without the execute permission the script could not be started, and every row would look
        // like a missing opener.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    // program() returns a reference that the test assigns to, so the original has to be kept and
    // put back at the end.
    const QString saved = desktop_opener::program();
    DesktopUrlLauncher launcher;
    const QUrl privacy(QStringLiteral("https://example.org/privacy?lang=en"));
    struct Case {
        const char* name;
        QString program;
        bool opened;
    };
    const Case cases[] = {
        {"opened", opener(0), true},
        {"no handler for the link (xdg-open's status 3)", opener(3), false},
        {"handler failed (status 4)", opener(4), false},
        {"no opener installed", dir.filePath(QStringLiteral("missing")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous row's record, so an address found below was written by this row's
        // opener.
        QFile::remove(asked);
        desktop_opener::program() = c.program;
        DebugLog::clearRecent();
        EXPECT_EQ(test_util::run(launcher.launchUrl(privacy)), c.opened);
        // Each failure is logged once, whether the opener reported it or could not be started, and
        // a success logs nothing.
        EXPECT_EQ(DebugLog::recent().filter(QStringLiteral("Open link failed: ")).size(), c.opened ? 0 : 1);
        // A missing program leaves no record to read. In the other rows the opener must have
        // received the fully encoded address, even when it then reports failure.
        if (!c.program.endsWith(QStringLiteral("missing"))) {
            QFile got(asked);
            ASSERT_TRUE(got.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(got.readAll()), privacy.toString(QUrl::FullyEncoded));
        }
    }
    // Addresses that could start a local program never reach the opener.
    desktop_opener::program() = opener(0);
    QFile::remove(asked);
    EXPECT_FALSE(test_util::run(launcher.launchUrl(QUrl(QStringLiteral("file:///usr/bin/xterm")))));
    EXPECT_FALSE(QFile::exists(asked));
    desktop_opener::program() = saved;
}

TEST(Async, withTimeoutPassesResultsAndErrorsThrough) {
    // Finishes at once, far inside the 100 ms, so the result must come through unchanged.
    auto value = []() -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(test_util::run(withTimeout(value(), std::chrono::milliseconds(100))), 7);
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is then stored in the task instead of escaping from the call itself.
    auto broken = []() -> QCoro::Task<int> {
        throw std::runtime_error("inner");
        co_return 0;
    };
    try {
        test_util::run(withTimeout(broken(), std::chrono::milliseconds(100)));
        FAIL();
    } catch (const std::runtime_error& e) {
        // The original message must arrive, not one about a timeout.
        EXPECT_STREQ(e.what(), "inner");
    }
}

TEST(Async, fireAndForgetLogsTheErrorWithItsPrefix) {
    DebugLog::clearRecent();
    auto broken = []() -> QCoro::Task<> {
        throw std::runtime_error("boom");
        co_return;
    };
    // Nothing is awaited here. The coroutine fails without ever suspending, so the message is in
    // the log as soon as the call returns.
    fireAndForget(broken(), QStringLiteral("playQueue failed: "));
    EXPECT_TRUE(DebugLog::recent().contains(QStringLiteral("playQueue failed: boom")));
}

// KDE's animation speed: a factor of 0 in the [KDE] group means no animations; other groups, other
// factors and broken values do not.
TEST(DesktopMotion, kdeGlobalsAskForLessMotionOnlyWithAFactorOfZero) {
    // The key counts only inside [KDE], with spaces around = allowed and 0.0 equal to 0. The [$i]
    // suffix, KConfig's mark for a locked entry, is ignored. When the group appears twice the
    // later value wins, so 0 followed by 1 is not reduced, and an empty or non-numeric value is
    // not taken for zero.
    struct Case {
        const char* text;
        bool reduced;
    } const cases[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[General]\nfoo=1\n\n[KDE]\nSingleClick=false\nAnimationDurationFactor = 0.0\n", true},
        {"[KDE]\nAnimationDurationFactor[$i]=0\n", true},
        {"[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"[KDE]\nAnimationDurationFactor=\n", false},
        {"[KDE]\nAnimationDurationFactor=slow\n", false},
        {"[General]\nAnimationDurationFactor=0\n", false},
        {"[KDE]\nAnimationDurationFactor=0\n[KDE]\nAnimationDurationFactor=1\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopMotionSetting::kdeAsksForLessMotion(QString::fromUtf8(c.text)), c.reduced) << c.text;
}

// The setting follows both desktops while the app runs: GNOME's through GSettings (a memory backend
// here, so the machine's own setting is left alone) and KDE's file when it is rewritten.
TEST(DesktopMotion, followsGnomeAndKdeChanges) {
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    auto writeKde = [&](const char* text) {
        QFile f(config.filePath(QStringLiteral("kdeglobals")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // Written before the setting object exists, so the first check covers the value read at
    // construction and the later ones cover changes.
    writeKde("[KDE]\nAnimationDurationFactor=0\n");

    // Released only after the inner block, so the setting object that uses it is destroyed first.
    GSettingsBackend* memory = g_memory_settings_backend_new();
    {
        DesktopMotionSetting setting(nullptr, memory);
        EXPECT_TRUE(setting.reduced());
        QSignalSpy changed(&setting, &DesktopMotionSetting::changed);
        // The change is noticed through the event loop, so the result is awaited by spinning and
        // not read at once.
        writeKde("[KDE]\nAnimationDurationFactor=1\n");
        EXPECT_TRUE(test_util::spinUntil([&] { return !setting.reduced(); }));

        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        // The machine may have no schema source or no GNOME schema, and creating a GSettings for a
        // missing schema aborts the process. It is looked up first, and the GNOME part is skipped
        // when absent.
        GSettingsSchema* schema =
            source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
        if (schema) {
            // A second GSettings on the same memory backend plays the part of the desktop: what it
            // writes reaches the object under test.
            GSettings* gnome = g_settings_new_full(schema, memory, nullptr);
            // KDE's factor is 1 by now, so this shows that either desktop's wish alone is enough
            // to reduce motion.
            g_settings_set_boolean(gnome, "enable-animations", FALSE);
            EXPECT_TRUE(test_util::spinUntil([&] { return setting.reduced(); }));
            g_settings_set_boolean(gnome, "enable-animations", TRUE);
            EXPECT_TRUE(test_util::spinUntil([&] { return !setting.reduced(); }));
            g_object_unref(gnome);
            g_settings_schema_unref(schema);
        }
        // At least one, not an exact number, because the GNOME changes happen only where the
        // schema is installed.
        EXPECT_GE(changed.count(), 1);
    }
    g_object_unref(memory);
    // qgetenv gives a null array for a variable that was not set, and such a variable is removed
    // again instead of being left defined but empty.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
