// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"
#include "app/startup.h"
#include "audio/desktop_effects_engine.h"
#include "build_info.h"
#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "platform/quit_signals.h"
#include "services/renderer_cast_service.h"

#include <QApplication>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <cstring>
#include <unistd.h>

// Answers --help and --version, sets up logging and the QApplication, then claims the data folder
// for this process. When another player holds the folder, the files and the action are offered to
// it and this process exits. Otherwise the native channels are registered and the start-up
// coroutine is launched, to go on under the event loop. The import pulls in the QML module's
// plugin, which a statically linked program does not load by itself.
Q_IMPORT_QML_PLUGIN(TembroPlugin)

namespace {

void printHelp() {
    std::printf("Usage: tembro-player [OPTION] [FILE|FOLDER|PLAYLIST...]\n\n"
                "Tembro Player: local music, internet radio and podcasts in one queue.\n"
                "Audio files named here start playing once the library has loaded; a folder joins the\n"
                "library and plays; a playlist file (M3U, M3U8, PLS, XSPF) is imported and plays.\n\n"
                "  --play-pause play or pause the running player\n"
                "  --next       skip to the next song in the running player\n"
                "  --previous   go back to the previous song in the running player\n"
                "  --help       show this text and exit\n"
                "  --version    show the version and build number and exit\n"
                "  --verbose    log routine events too, not only warnings\n"
                "  --renderer=auto|software|accelerated\n"
                "               Qt Quick's renderer (the \"renderer\" setting)\n\n"
                "Settings are read from $TEMBRO_CONFIG_DIR/settings.json (default ~/.config/tembro-player)\n"
                "and from TEMBRO_<NAME> environment variables; see README.md.\n");
}

} // namespace

int main(int argc, char** argv) {
    // Runs before the QApplication is made, so both options also work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Tembro Player %s (build %s)\n", TEMBRO_VERSION_NAME, TEMBRO_BUILD_NUMBER);
            return 0;
        }
    }

    // Warnings by default; --verbose shows every area's info and debug lines (QT_LOGGING_RULES still wins).
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--verbose") == 0)
            QLoggingCategory::setFilterRules(QLatin1String(DebugLog::kVerboseRules));
    // Installed ahead of the QApplication so that messages from its construction pass through the
    // handler too.
    DebugLog::installMessageHandler();

    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        // The prefix is 11 characters long, so "--renderer=software" leaves "software". The value
        // is not checked here: renderer_choice treats an unknown name as auto.
        if (std::strncmp(argv[i], "--renderer=", 11) == 0)
            AppSettings::instance().setOverride(QStringLiteral("renderer"),
                                                QString::fromLocal8Bit(argv[i] + 11));
    }
    QApplication::setApplicationName(QStringLiteral("tembro-player"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tembro Player"));
    QApplication::setApplicationVersion(QStringLiteral(TEMBRO_VERSION_NAME));
    // The desktop entry's name (and the Wayland app id): the reverse-DNS id the software centre knows.
    QApplication::setDesktopFileName(QStringLiteral("com.tembrolabs.TembroPlayer"));

    // One player per data folder: a second start hands its files to the running one and leaves before
    // it touches the preferences store.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << native_path::decode(argv[i]);
    char cwd[4096];
    // Relative names are resolved against this process's directory, since the running player may
    // have been started elsewhere. If getcwd fails, the directory is left empty.
    const QString workingDir = getcwd(cwd, sizeof cwd) ? native_path::decode(cwd) : QString();
    // The desktop entry's actions: handed to the running player; a first start simply starts.
    QString action;
    // "--next" becomes "next" when SingleInstance lists it as an action; with several actions
    // given, the last one wins.
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--")) && SingleInstance::actions().contains(a.mid(2)))
            action = a.mid(2);
    // Lives on main's stack until the event loop ends, so later starts can reach this player for
    // as long as it runs.
    SingleInstance instance(AppSettings::dataDir());
    switch (
        instance.claim(SingleInstance::absolutePaths(Startup::commandLineFiles(args), workingDir), action)) {
    case SingleInstance::Role::primary:
        break;
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::unreachable:
        std::fprintf(stderr, "Tembro Player is already running with this data folder but does not answer.\n");
        return 1;
    }

    quitOnTerminationSignals();
    Platform::instance().registerDesktop();
    // The desktop answers the native effects channels itself, on the audio engine's effect chain.
    DesktopEffectsEngine::registerOn(Platform::instance().channels());
    RendererCastService::registerOn(Platform::instance().channels());

    Startup startup;
    // Connected before the start-up coroutine begins, so a request that arrives while it is
    // suspended already has a receiver.
    QObject::connect(&instance, &SingleInstance::openRequested, &startup, &Startup::openHandedOver);
    QObject::connect(&instance, &SingleInstance::actionRequested, &startup, &Startup::runAction);
    // The lambda captures nothing on purpose: it is a temporary, and captures would be gone when
    // the coroutine resumes. Parameters are kept in the coroutine's frame, and the startup object
    // behind the reference outlives exec().
    fireAndForget(
        [](Startup& s, QStringList arguments) -> QCoro::Task<> {
            co_await s.main(std::move(arguments));
        }(startup, native_path::arguments(argc, argv)),
        QStringLiteral("Startup error: "));
    return QApplication::exec();
}
