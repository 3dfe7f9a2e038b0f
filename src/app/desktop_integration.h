// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/desktop_notifier.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class KorvaneAudioHandler;
class MprisSession;
class QAction;
class QMenu;
class QSystemTrayIcon;
class SleepInhibitor;

/**
 * @brief The player's part in the desktop around it: the MPRIS window commands, the song-change
 * notification, keeping the computer awake while playing, the tray icon and closing to it.
 *
 * Each follows its switch in DesktopSettings. Made on first use; the start-up hands it the media
 * session, the playback facade's changes and the window as each comes up.
 */
class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    static DesktopIntegration& instance();
    ~DesktopIntegration() override;

    /// Quits the way the settings page's exit does: playback pauses first, so the song and its
    /// position are stored for the next start, then the window closes and the program ends.
    static QCoro::Task<> quitKeepingPosition();
    void quit();

    /// Raise and Quit from the desktop's media controls; Metadata gains what only the library knows
    /// (xesam:url, xesam:trackNumber, xesam:albumArtist). @p raise shows and activates the window.
    void attachMediaSession(MprisSession* session, KorvaneAudioHandler* handler, std::function<void()> raise);
    /// The extra MPRIS metadata of @p handler's current song.
    static QVariantMap metadataExtras(const KorvaneAudioHandler* handler);

    /// Starts following the playback facade: notifications and the sleep inhibition.
    void followPlayer();
    /// The main window: its focus silences notifications, the tray shows and hides it.
    void attachWindow(QQuickWindow* window);

    /// Whether the user has the player's window in front; tests replace it.
    std::function<bool()> windowFocused;

    /// Replaces the notifier and the inhibitor (tests hand in ones on their own bus), and forgets the
    /// last song told and a quit under way.
    void setBuses(QDBusConnection session, QDBusConnection system);
    DesktopNotifier& notifier() { return *_notifier; }
    SleepInhibitor& inhibitor() { return *_inhibitor; }
    QSystemTrayIcon* trayIcon() const { return _tray; }
    QMenu* trayMenu() const { return _trayMenu.get(); }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(_window.data()); }
    /// Shows the window when it is hidden or minimised, hides it otherwise.
    void toggleWindow();

    /// Stores the window's size, position and maximised state (on quit; tests call it).
    void saveWindowState();
    /// Puts the stored size, position and maximised state on the window; a position that no screen
    /// shows any more is left to the window manager.
    void restoreWindowState();
    /// "Song — Artist · Tembro Player" while a song is loaded, else "Tembro Player".
    static QString windowTitleFor(const std::optional<Song>& song, const QString& streamTitle = {});

    /// The summary and body of the notification for @p song: its title, and "artist · album".
    static std::pair<QString, QString> notificationTexts(const Song& song);

Q_SIGNALS:
    /// A song-change notification went out (or was refused by the server).
    void notificationSent(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DesktopIntegration();
    void _onPlayback();
    QCoro::Task<> _notify(Song song);
    void _updateTray();
    void _retranslateTray();
    void _updateTitle();

    std::unique_ptr<DesktopNotifier> _notifier;
    SleepInhibitor* _inhibitor = nullptr;
    // A QWindow pointer: the filter still sees the window's last events while ~QWindow runs, when it
    // is no longer a QQuickWindow.
    QPointer<QWindow> _window;
    QSystemTrayIcon* _tray = nullptr;
    std::unique_ptr<QMenu> _trayMenu;
    QAction* _playPause = nullptr;
    QAction* _next = nullptr;
    QAction* _previous = nullptr;
    QAction* _showHide = nullptr;
    QAction* _quit = nullptr;
    bool _following = false;
    bool _quitting = false;
    QRect _normalGeometry;
    /// The song last notified of (or skipped while the window was in front): each is told once.
    std::optional<QString> _lastSongKey;
};
