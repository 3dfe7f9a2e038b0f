// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class KorvaneAudioHandler;
class QQmlApplicationEngine;

/// What the media session service is set up with.
struct AudioServiceConfig {
    QString androidNotificationChannelId = QStringLiteral("com.korvane.player.audio");
    QString androidNotificationChannelName = QStringLiteral("Tembro Player Playback");
    QString androidNotificationIcon = QStringLiteral("mipmap/ic_launcher");
    bool androidResumeOnClick = true;
    bool androidShowNotificationBadge = true;
    bool androidNotificationClickStartsActivity = true;
    bool androidNotificationOngoing = false;
    bool androidStopForegroundOnPause = true;
    std::chrono::seconds fastForwardInterval{10};
    std::chrono::seconds rewindInterval{10};
    bool preloadArtwork = false;
};

using AudioHandlerBuilder = std::function<KorvaneAudioHandler*()>;

/// Brings the process up in its fixed order of steps, then runs the post-launch loads without
/// holding up the first frame. Each step that can fail is guarded: one log line, then the next step.
class Startup : public QObject {
    Q_OBJECT
public:
    /// The steps that reach outside this class; tests replace them to inject failures and hangs.
    struct Steps {
        std::function<QCoro::Task<>()> initLocalization;      // 4
        std::function<QCoro::Task<>()> initLocale;            // 5
        std::function<QCoro::Task<>()> obtainAudioSession;    // 6
        std::function<QCoro::Task<>()> configureAudioSession; // 6
        std::function<QCoro::Task<KorvaneAudioHandler*>(AudioHandlerBuilder, AudioServiceConfig)>
            initMediaSession;                                             // 7
        std::function<QCoro::Task<>(KorvaneAudioHandler*)> attachHandler; // 8
        std::function<QCoro::Task<>()> loadTheme;                         // 9
        std::function<void()> touchThemeManager;                          // 10
        std::function<void(QStringList supportedLocales)> startUi;        // 12
    };

    /// One post-launch step: its log prefix and its action.
    struct PostLaunchStep {
        QString logPrefix;
        std::function<QCoro::Task<>(KorvaneAudioHandler*)> run;
    };

    std::chrono::milliseconds audioSessionLimit{3000};
    std::chrono::milliseconds mediaSessionLimit{8000};

    Startup();
    ~Startup();

    Steps steps;
    QList<PostLaunchStep> postLaunchSteps;

    /// The command-line files: every argument whose trimmed form is not empty and that does not
    /// begin with "-" (tested untrimmed), unchanged and in order.
    static QStringList commandLineFiles(const QStringList& arguments);

    /// Runs the start-up in order; returns the chosen audio handler once the UI is started. The
    /// post-launch sequence is started, not waited for.
    QCoro::Task<KorvaneAudioHandler*> main(QStringList arguments);

    /// The post-launch loads, in order, each waited for and each in its own guard.
    QCoro::Task<> _postLaunchInit(KorvaneAudioHandler* handler);

    /// The default post-launch table of the product.
    static QList<PostLaunchStep> defaultPostLaunchSteps();
    /// The six languages' codes in table order.
    static QStringList supportedLocales();

    /// The running UI, once step 12 has run with the default steps.
    QQmlApplicationEngine* engine() const { return _engine.get(); }

    /// True once the last post-launch step has run.
    bool postLaunchDone() const { return _postLaunchDone; }

    /// Files and a wish to show the window, handed over by another start of the player: the files
    /// take the way of command-line files (played once the library has loaded them), and the window
    /// comes to the front.
    void openHandedOver(const QStringList& files, const QString& activationToken);
    /// An action another start asked for ("play-pause", "next", "previous"); the window stays as it is.
    void runAction(const QString& action);

Q_SIGNALS:
    void postLaunchFinished();

private:
    Steps defaultSteps();
    std::unique_ptr<QQmlApplicationEngine> _engine;
    bool _postLaunchDone = false;
};
