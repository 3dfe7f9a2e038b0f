// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "app/button_keys.h"
#include "app/desktop_integration.h"
#include "app/renderer_choice.h"

#include "audio/audio_backend.h"
#include "audio/mpris_session.h"
#include "platform/async.h"
#include "platform/cache_move.h"
#include "platform/debug_log.h"
#include "platform/path_provider.h"
#include "platform/platform.h"
#include "screens/open_requests.h"
#include "services/app_language.h"
#include "services/audio_handler.h"
#include "services/font_provider.h"
#include "services/listening_controls.h"
#include "services/local_music_service.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/now_playing_widget_service.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"
#include "services/playlist_service.h"
#include "services/podcast_subscriptions.h"
#include "services/recent_online.h"
#include "services/renderer_cast_service.h"
#include "services/tag_service.h"
#include "services/vibe_dna_service.h"
#include "theme/app_theme_manager.h"
#include "theme/theme_controller.h"
#include "widgets/snack_bar_service.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

QCoro::Task<> noStep() {
    co_return;
}

/// Resident memory of this process in KiB (Linux), or -1.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

/**
 * With TEMBRO_STARTUP_REPORT=1 the process prints "first-frame rss-kib=<n>" when the window shows its
 * first frame and "main-shown rss-kib=<n>" once the splash has handed over, then quits: the start-up
 * benchmark times these lines from the outside.
 */
void reportStartup(QQuickWindow* window) {
    if (!window || qEnvironmentVariable("TEMBRO_STARTUP_REPORT") != QLatin1String("1"))
        return;
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [firstFrame] {
            QObject::disconnect(*firstFrame);
            std::printf("first-frame rss-kib=%ld\n", residentKiB());
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
    // Polled: the root's "mainShown" is a QML property without a C++ signal to connect to.
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [window, poll] {
        if (!window->property("mainShown").toBool())
            return;
        poll->stop();
        std::printf("main-shown rss-kib=%ld\n", residentKiB());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    poll->start(20);
}

} // namespace

Startup::Startup() : steps(defaultSteps()), postLaunchSteps(defaultPostLaunchSteps()) {}

Startup::~Startup() = default;

QStringList Startup::supportedLocales() {
    return AppLanguage::codes();
}

QStringList Startup::commandLineFiles(const QStringList& arguments) {
    QStringList kept;
    for (const QString& a : arguments)
        if (!a.trimmed().isEmpty() && !a.startsWith(QLatin1Char('-')))
            kept << a;
    return kept;
}

Startup::Steps Startup::defaultSteps() {
    Steps s;
    s.initLocalization = []() -> QCoro::Task<> {
        // A missing file is logged by the loader; the UI then shows keys rather than not starting.
        Localization::instance().init(QStringLiteral(":/assets/translations"), QStringLiteral("en"));
        FontProvider::ensureLoaded();
        co_return;
    };
    s.initLocale = [] { return LocaleService::instance().init(); };
    s.obtainAudioSession = []() { return Platform::instance().audioSession().obtain(); };
    s.configureAudioSession = []() {
        return Platform::instance().audioSession().configure(AudioSessionConfiguration{});
    };
    s.initMediaSession = [this](AudioHandlerBuilder builder,
                                AudioServiceConfig) -> QCoro::Task<KorvaneAudioHandler*> {
        // The desktop's media session is MPRIS on the session bus; without a bus this throws and the
        // caller falls back to a plain handler.
        KorvaneAudioHandler* handler = builder();
        MprisSession* session = nullptr;
        try {
            session = MprisSession::attach(handler);
        } catch (...) {
            delete handler;
            throw;
        }
        // The desktop's Raise brings the window forward as a second start does.
        QPointer<Startup> self(this);
        DesktopIntegration::instance().attachMediaSession(session, handler, [self] {
            if (self)
                self->openHandedOver({}, {});
        });
        co_return handler;
    };
    s.attachHandler = [](KorvaneAudioHandler* handler) {
        // Playback that fails on its own (a skip onto a broken file, a stream lost mid-play) is told in
        // the app's snack bar, wherever the user is.
        static const QMetaObject::Connection toSnackBar =
            QObject::connect(&PlayerService::instance(), &PlayerService::playbackFailed,
                             &SnackBarService::instance(), [](const QString& message) {
                                 SnackBarService::instance().show(message, SnackBarService::Error);
                             });
        Q_UNUSED(toSnackBar);
        // So is a TV or speaker that fails or stops answering during a cast.
        static const QMetaObject::Connection castToSnackBar =
            QObject::connect(&RendererCastService::instance(), &RendererCastService::castFailed,
                             &SnackBarService::instance(), [](const QString& message) {
                                 SnackBarService::instance().show(message, SnackBarService::Error);
                             });
        Q_UNUSED(castToSnackBar);
        return [](KorvaneAudioHandler* h) -> QCoro::Task<> {
            co_await PlayerService::instance().attachHandler(h);
            DesktopIntegration::instance().followPlayer();
        }(handler);
    };
    s.loadTheme = [] { return ThemeController::instance().load(); };
    s.touchThemeManager = [] { AppThemeManager::instance(); };
    s.startUi = [this](QStringList locales) {
        Localization& loader = Localization::instance();
        loader.setLocale(LocaleService::instance().locale());
        // Whoever changes the stored language, the translations follow it (connected once per process).
        static const QMetaObject::Connection follow =
            QObject::connect(&LocaleService::instance(), &LocaleService::changed, &loader,
                             [] { Localization::instance().setLocale(LocaleService::instance().locale()); });
        Q_UNUSED(follow);
        // A dark Material look that the root recolours from the current theme.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // The renderer is fixed before the first window exists.
        renderer_choice::apply();
        _engine = std::make_unique<QQmlApplicationEngine>();
        _engine->addImportPath(QStringLiteral("qrc:/"));
        _engine->rootContext()->setContextProperty(QStringLiteral("supportedLocales"), locales);
        _engine->rootContext()->setContextProperty(QStringLiteral("fallbackLocale"), loader.fallbackLocale());
        loader.attachEngine(_engine.get());
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/tembro_player_logo.png")));
        _engine->load(QUrl(QStringLiteral("qrc:/Tembro/Main.qml")));
        auto* window = qobject_cast<QQuickWindow*>(_engine->rootObjects().value(0));
        ButtonKeys::install(window);
        DesktopIntegration::instance().attachWindow(window);
        reportStartup(window);
    };
    return s;
}

QList<Startup::PostLaunchStep> Startup::defaultPostLaunchSteps() {
    return {
        {QStringLiteral("Playlist error: "),
         [](KorvaneAudioHandler*) { return PlaylistService::instance().loadPlaylists(); }},
        {QStringLiteral("FX init error: "),
         [](KorvaneAudioHandler* handler) {
             // The effects act on the handler the playback facade drives.
             PlayerFXService::instance().setAudioHandler(handler);
             return PlayerFXService::instance().init();
         }},
        {QStringLiteral("Vibe DNA error: "),
         [](KorvaneAudioHandler* handler) {
             // Every play the handler records counts in the statistics, whatever its kind.
             if (handler)
                 QObject::connect(handler, &KorvaneAudioHandler::playRecorded, &VibeDnaService::instance(),
                                  [](const Song& song) {
                                      fireAndForget(VibeDnaService::instance().recordPlay(song),
                                                    QStringLiteral("Vibe DNA error: "));
                                  });
             return VibeDnaService::instance().init();
         }},
        {QStringLiteral("Widget service error: "),
         [](KorvaneAudioHandler*) {
             NowPlayingWidgetService::instance();
             return noStep();
         }},
        {QStringLiteral("Restore last played error: "),
         [](KorvaneAudioHandler*) { return PlayerService::instance().restoreLastPlayed(); }},
        {QStringLiteral("Equalizer error: "),
         [](KorvaneAudioHandler* handler) {
             if (!handler)
                 return noStep();
             return handler->applyEqualizerGains(PlayerFXService::instance().customEqualizerGains());
         }},
    };
}

QCoro::Task<KorvaneAudioHandler*> Startup::main(QStringList arguments) {
    // 1. The toolkit's bindings exist once the application object does (main.cpp made it).
    // 2. Audio engine back end. Without it nothing plays, but the library and settings still work.
    try {
        initAudioBackend(QStringLiteral("Tembro Player"));
    } catch (...) {
        debugLog(QStringLiteral("Audio engine error: ") + errorText(std::current_exception()));
    }

    // Caches of earlier versions move from the data folder to the cache folder before anything reads
    // them (the tag cache loads just below).
    try {
        PathProvider& paths = Platform::instance().paths();
        cache_move::moveOldCaches(paths.applicationSupportDirectory(), paths.cacheDirectory());
    } catch (...) {
        debugLog(QStringLiteral("Cache move error: ") + errorText(std::current_exception()));
    }

    // 3. Command-line files. Audio files and folders wait for the library's first scan (a folder joins
    // the library folders first); playlist files are imported once the playlists have loaded.
    const OpenRequests::Sorted opened = OpenRequests::sort(commandLineFiles(arguments));
    LocalMusicService::pendingOpenPaths = QStringList();
    const bool queued = OpenRequests::queueForLibrary(opened);
    if (!opened.playlists.isEmpty() || !opened.unsupported.isEmpty()) {
        auto once = std::make_shared<QMetaObject::Connection>();
        const QStringList later = opened.playlists + opened.unsupported;
        *once = connect(this, &Startup::postLaunchFinished, this, [once, later, queued] {
            QObject::disconnect(*once);
            // With files or folders beside them, the playlists are only imported: those play.
            fireAndForget(OpenRequests::instance().open(later, !queued), QStringLiteral("Open error: "));
        });
    }
    // The stored tags load beside the start-up, ready for the library's first scan.
    TagService::instance().preload();

    // 4, 5. Localization loader and the stored app language; on failure the UI shows English.
    try {
        co_await steps.initLocalization();
        co_await steps.initLocale();
    } catch (...) {
        debugLog(QStringLiteral("Localization error: ") + errorText(std::current_exception()));
    }

    // 6. Audio session, each call limited so that a hanging platform cannot hold up the start.
    try {
        co_await withTimeout(steps.obtainAudioSession(), audioSessionLimit, QStringLiteral("audio session"));
        co_await withTimeout(steps.configureAudioSession(), audioSessionLimit,
                             QStringLiteral("audio session configuration"));
    } catch (...) {
        debugLog(QStringLiteral("AudioSession init error: ") + errorText(std::current_exception()));
    }

    // 7. Media session with its handler; a plain handler keeps playback working without it.
    KorvaneAudioHandler* handler = nullptr;
    try {
        handler = co_await withTimeout(
            steps.initMediaSession([] { return new KorvaneAudioHandler(); }, AudioServiceConfig{}),
            mediaSessionLimit, QStringLiteral("media session"));
        if (!handler)
            throw std::runtime_error("the media session returned no handler");
        debugLog(QStringLiteral("AudioService.init() succeeded."));
    } catch (...) {
        debugLog(QStringLiteral("AudioService init error: ") + errorText(std::current_exception()) +
                 QLatin1Char('\n') + stackTrace());
        // The window comes up whatever happens to the audio: without a handler nothing plays, but the
        // library, settings and the rest still work.
        try {
            handler = new KorvaneAudioHandler();
        } catch (...) {
            debugLog(QStringLiteral("Audio handler error: ") + errorText(std::current_exception()));
            handler = nullptr;
        }
    }

    // 8. Playback facade.
    try {
        co_await steps.attachHandler(handler);
    } catch (...) {
        debugLog(QStringLiteral("PlayerService attach error: ") + errorText(std::current_exception()));
    }

    // 9. Theme.
    try {
        co_await steps.loadTheme();
    } catch (...) {
        debugLog(QStringLiteral("Theme load error: ") + errorText(std::current_exception()));
    }

    // 10. The theme manager must listen to the controller before the first frame.
    try {
        steps.touchThemeManager();
    } catch (...) {
        // The theme manager is made again on first use; the app starts with the default look.
    }

    // 11, 12. Supported locales and the UI.
    steps.startUi(supportedLocales());

    // 13. Post-launch loads, not waited for.
    fireAndForget(_postLaunchInit(handler), QStringLiteral("Post-launch error: "));
    co_return handler;
}

void Startup::openHandedOver(const QStringList& files, const QString& activationToken) {
    if (!files.isEmpty())
        fireAndForget(OpenRequests::instance().open(files), QStringLiteral("Open error: "));
    auto* window = _engine ? qobject_cast<QQuickWindow*>(_engine->rootObjects().value(0)) : nullptr;
    if (!window) {
        debugLog(QStringLiteral("Opened from another start: %1 files; no window yet").arg(files.size()));
        return;
    }
    // Wayland lets a window come forward only with the token of the start that asked for it.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (window->windowStates() & Qt::WindowMinimized)
        window->showNormal();
    else
        window->show();
    window->raise();
    window->requestActivate();
    debugLog(QStringLiteral("Opened from another start: %1 files; window raised").arg(files.size()));
}

void Startup::runAction(const QString& action) {
    PlayerService& player = PlayerService::instance();
    if (!player.isAttached()) {
        debugLog(QStringLiteral("Action from another start before playback is ready: ") + action);
        return;
    }
    debugLog(QStringLiteral("Action from another start: ") + action);
    if (action == QLatin1String("play-pause"))
        fireAndForget(player.togglePlayPause(), QStringLiteral("Action error: "));
    else if (action == QLatin1String("next"))
        fireAndForget(player.next(), QStringLiteral("Action error: "));
    else if (action == QLatin1String("previous"))
        fireAndForget(player.previous(), QStringLiteral("Action error: "));
}

QCoro::Task<> Startup::_postLaunchInit(KorvaneAudioHandler* handler) {
    // Copied: a step may not change the table under our feet.
    const QList<PostLaunchStep> table = postLaunchSteps;
    for (const PostLaunchStep& step : table) {
        try {
            co_await step.run(handler);
        } catch (...) {
            debugLog(step.logPrefix + errorText(std::current_exception()));
        }
    }
    // Podcast and radio listening, once the steps are done: the listening controls and the recent
    // stations follow the handler, and the subscribed feeds are read.
    ListeningControls::instance().attach(handler);
    if (handler)
        QObject::connect(handler, &KorvaneAudioHandler::playRecorded, &RecentOnline::instance(),
                         [](const Song& song) { RecentOnline::instance().record(song); });
    fireAndForget(PodcastSubscriptions::instance().start(), QStringLiteral("Podcast subscriptions error: "));
    _postLaunchDone = true;
    Q_EMIT postLaunchFinished();
}
