// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_integration.h"

#include "audio/audio_engine.h"
#include "audio/mpris_player_adaptor.h"
#include "audio/mpris_root_adaptor.h"
#include "audio/mpris_session.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/preferences_store.h"
#include "platform/sleep_inhibitor.h"
#include "screens/app_shortcuts.h"
#include "services/audio_handler.h"
#include "services/desktop_settings.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/tag_service.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUrl>

#include <algorithm>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace {

/// The album artist of a local file, as its tags say; one file remembered, since Metadata is read on
/// every change of the playback state and the song changes far less often.
QString albumArtistOf(const QString& path) {
    static QString cachedPath;
    static QString cachedArtist;
    // An empty artist is a valid cached answer: only the path decides whether the file is read
    // again.
    if (path == cachedPath)
        return cachedArtist;
    // Stored before the file is read, so one that cannot be opened or lacks the tag is remembered
    // with an empty artist and not opened again until another path is asked for.
    cachedPath = path;
    cachedArtist.clear();
    const QByteArray native = native_path::encode(path);
    // The false tells TagLib to skip the audio properties such as length and bit rate, which are
    // not needed for a tag.
    TagLib::FileRef file(native.constData(), false);
    if (!file.isNull() && file.file()) {
        const TagLib::PropertyMap props = file.file()->properties();
        const auto it = props.find("ALBUMARTIST");
        // A tag can hold several values; the first one is taken, converted through UTF-8.
        if (it != props.end() && !it->second.isEmpty())
            cachedArtist = QString::fromStdString(it->second.front().to8Bit(true)).trimmed();
    }
    return cachedArtist;
}

// Id 7 with the title "News" gives "7", a line break, then "News". _onPlayback puts the on-air
// title into its copy of the song before it asks for the key.
QString songKey(const Song& song) {
    // A station's song changes under the same id: its on-air title tells them apart.
    return QString::number(song.id) + QLatin1Char('\n') + song.title;
}

} // namespace

DesktopIntegration& DesktopIntegration::instance() {
    // Held by a bare pointer, so static destruction at exit does not run the destructor after
    // main's QApplication, which the tray icon and menu depend on, has gone.
    static DesktopIntegration* s = new DesktopIntegration();
    return *s;
}

DesktopIntegration::DesktopIntegration()
    : _notifier(std::make_unique<DesktopNotifier>()), _inhibitor(new SleepInhibitor(this)) {
    // Reads _window at each call, so it can be set before a window is attached and answers false
    // until then.
    windowFocused = [this] { return _window && _window->isVisible() && _window->isActive(); };
    // Every quit of ours lets the window's close through, whatever "close to the tray" says.
    AppShortcuts::instance().beforeQuit = [this] { _quitting = true; };
    // _updateTray is called separately because _onPlayback returns at once until followPlayer has
    // run, while the tray switch has to work before that.
    connect(&DesktopSettings::instance(), &DesktopSettings::changed, this, [this] {
        _onPlayback();
        _updateTray();
    });
}

// Defined here because the header only forward-declares QMenu, and the unique_ptr needs the
// complete type to delete it.
DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::setBuses(QDBusConnection session, QDBusConnection system) {
    _notifier = std::make_unique<DesktopNotifier>(session);
    // The inhibitor belongs to this object as a QObject child, so overwriting the pointer alone
    // would keep the old one alive beside the new. References taken earlier from inhibitor() and
    // notifier() dangle after this call.
    delete _inhibitor;
    _inhibitor = new SleepInhibitor(this, session, system);
    // With no key stored, the next song that plays counts as new even if it was told before.
    _lastSongKey.reset();
    _quitting = false;
}

QCoro::Task<> DesktopIntegration::quitKeepingPosition() {
    co_await AppShortcuts::quitKeepingPosition();
}

// A plain void slot that the tray's and MPRIS's signals can connect to: it hands the coroutine to
// fireAndForget instead of awaiting it.
void DesktopIntegration::quit() {
    fireAndForget(quitKeepingPosition(), QStringLiteral("Exit error: "));
}

QVariantMap DesktopIntegration::metadataExtras(const KorvaneAudioHandler* handler) {
    if (!handler || !handler->mediaItem())
        return {};
    const std::optional<Song> song = handler->currentSongOrNull();
    // The media item and the current song are read separately, so extras are given only when their
    // ids agree; otherwise one song's address or track could appear beside another's title.
    if (!song || handler->mediaItem()->id != QString::number(song->id))
        return {};
    QVariantMap extras;
    const QString uri = song->playbackUri();
    // An absolute path is turned into a file URI, while http, https and file: addresses go out as
    // they stand. With any other form xesam:url is left out.
    if (uri.startsWith(QLatin1Char('/')))
        extras.insert(QStringLiteral("xesam:url"), QString::fromLatin1(native_path::fileUri(uri)));
    else if (QUrl(uri).scheme().startsWith(QLatin1String("http")) || uri.startsWith(QLatin1String("file:")))
        extras.insert(QStringLiteral("xesam:url"), uri);
    if (song->sourceKind == SongSourceKind::local) {
        // A track number of zero or less counts as unknown and is left out.
        if (const int track = TagService::instance().discAndTrack(*song).second; track > 0)
            extras.insert(QStringLiteral("xesam:trackNumber"), track);
        // albumArtistOf opens the file by its path, so only a plain absolute path qualifies. MPRIS
        // defines xesam:albumArtist as a list of strings, hence the list around a single name.
        if (uri.startsWith(QLatin1Char('/')))
            if (const QString albumArtist = albumArtistOf(uri); !albumArtist.isEmpty())
                extras.insert(QStringLiteral("xesam:albumArtist"), QStringList{albumArtist});
    }
    return extras;
}

void DesktopIntegration::attachMediaSession(MprisSession* session, KorvaneAudioHandler* handler,
                                            std::function<void()> raise) {
    if (!session)
        return;
    // The callback can outlive the handler. The QPointer then turns null, and metadataExtras
    // answers null with an empty map instead of reading a deleted object.
    QPointer<KorvaneAudioHandler> h(handler);
    session->player()->setMetadataExtras([h] { return metadataExtras(h.data()); });
    connect(session->root(), &MprisRootAdaptor::raiseRequested, this, [raise] {
        if (raise)
            raise();
    });
    connect(session->root(), &MprisRootAdaptor::quitRequested, this, &DesktopIntegration::quit);
}

void DesktopIntegration::followPlayer() {
    // A second call would otherwise connect the signals again and run _onPlayback twice for each
    // change.
    if (_following)
        return;
    _following = true;
    PlayerService& player = PlayerService::instance();
    connect(&player, &PlayerService::currentSongChanged, this, &DesktopIntegration::_onPlayback);
    connect(&player, &PlayerService::playerStateChanged, this, &DesktopIntegration::_onPlayback);
    connect(&player, &PlayerService::streamTitleChanged, this, &DesktopIntegration::_onPlayback);
    // Picks up a song that was already playing before the connections were made.
    _onPlayback();
}

std::pair<QString, QString> DesktopIntegration::notificationTexts(const Song& song) {
    QStringList parts;
    parts << shownArtist(song.displayArtist());
    // The placeholder album name is dropped as well as a missing or empty one. Artist "Sea" with
    // album "Tide" gives the body "Sea · Tide"; without an album it is just "Sea".
    if (song.album && !song.album->isEmpty() && song.displayAlbum() != QLatin1String("Unknown Album"))
        parts << *song.album;
    return {song.title, parts.join(QStringLiteral(" · "))};
}

void DesktopIntegration::_onPlayback() {
    if (!_following)
        return;
    PlayerService& player = PlayerService::instance();
    const bool playing = player.isAttached() && player.playing();
    // Comes before the early returns below, so that pausing, stopping or losing the song also
    // lifts the inhibition.
    _inhibitor->setInhibited(playing && DesktopSettings::instance().keepAwake(),
                             translated("inhibit_reason"));
    // The menu's Play or Pause text depends on the state, so it is refreshed even when no song is
    // to be announced.
    _updateTray();

    std::optional<Song> song = player.currentSong();
    if (!song || !playing)
        return; // a song loaded paused (the restored one) is told once it plays
    // Replaces the title in this local copy only, so the key and the notification both use what
    // the station is playing now.
    const QString streamTitle = player.streamTitle();
    if (!streamTitle.isEmpty())
        song->title = streamTitle;
    const QString key = songKey(*song);
    // Pausing and resuming the same song gives the same key and ends here. Going from one song to
    // another and back does tell the first again, since only the last key is kept.
    if (_lastSongKey == key)
        return;
    // Recorded before the switch and the focus are looked at. Turning notifications on or leaving
    // the window in the middle of a song therefore does not announce it late.
    _lastSongKey = key;
    if (!DesktopSettings::instance().songNotifications() || (windowFocused && windowFocused()))
        return;
    fireAndForget(_notify(*song), QStringLiteral("Notification error: "));
}

// Takes the song by value because the coroutine can be suspended after _onPlayback's local copy
// has gone.
QCoro::Task<> DesktopIntegration::_notify(Song song) {
    QImage cover;
    if (const auto file = TagService::instance().coverFile(song.id, 256))
        cover.load(*file);
    if (cover.isNull() && song.artworkUrl) {
        const QUrl art(*song.artworkUrl);
        // The artwork address may be a file: URL or a bare path. An http address passes through
        // unchanged, fails the leading slash test and leaves the cover empty, so nothing is
        // downloaded here.
        const QString path = art.isLocalFile() ? art.toLocalFile() : *song.artworkUrl;
        if (path.startsWith(QLatin1Char('/')) && QFileInfo(path).isFile())
            cover.load(path);
    }
    const auto [summary, body] = notificationTexts(song);
    const bool shown = co_await _notifier->show(summary, body, cover);
    Q_EMIT notificationSent(shown);
}

void DesktopIntegration::attachWindow(QQuickWindow* window) {
    // Attaching the same window again changes nothing. After a different one is attached, events
    // of the former no longer match _window in eventFilter.
    if (!window || _window == window)
        return;
    _window = window;
    window->installEventFilter(this);
    // Gives the normal geometry a starting value, because restoreWindowState returns early when
    // nothing usable is stored.
    _normalGeometry = window->geometry();
    restoreWindowState();
    // The unique connections here keep a later call with another window from running each slot
    // twice.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &DesktopIntegration::saveWindowState,
            Qt::UniqueConnection);
    connect(&PlayerService::instance(), &PlayerService::currentSongChanged, this,
            &DesktopIntegration::_updateTitle, Qt::UniqueConnection);
    connect(&PlayerService::instance(), &PlayerService::streamTitleChanged, this,
            &DesktopIntegration::_updateTitle, Qt::UniqueConnection);
    connect(&PlayerService::instance(), &PlayerService::playerStateChanged, this,
            &DesktopIntegration::_updateTitle, Qt::UniqueConnection);
    _updateTitle();
    _updateTray();
}

QString DesktopIntegration::windowTitleFor(const std::optional<Song>& song, const QString& streamTitle) {
    const QString app = QStringLiteral("Tembro Player");
    if (!song)
        return app;
    // The on-air title wins over the song's own. "Blue" by "Sea" gives "Blue — Sea · Tembro
    // Player", an unknown artist gives "Blue · Tembro Player", and a blank title leaves the
    // program's name alone.
    const QString title = streamTitle.isEmpty() ? song->title : streamTitle;
    if (title.trimmed().isEmpty())
        return app;
    QString artist = song->displayArtist();
    if (artist == QLatin1String("Unknown Artist"))
        artist.clear();
    return title + (artist.isEmpty() ? QString() : QStringLiteral(" — ") + artist) + QStringLiteral(" · ") +
           app;
}

void DesktopIntegration::_updateTitle() {
    if (!_window)
        return;
    PlayerService& player = PlayerService::instance();
    // A stopped player has nothing on: the title names the song while it plays or waits paused.
    const bool loaded =
        player.isAttached() && player.player() && player.player()->processingState() != ProcessingState::idle;
    _window->setTitle(windowTitleFor(loaded ? player.currentSong() : std::nullopt, player.streamTitle()));
}

void DesktopIntegration::saveWindowState() {
    if (!_window)
        return;
    // Maximised or full screen: the size to come back to is the last one it had without.
    const QRect g = _window->windowStates() == Qt::WindowNoState || !_normalGeometry.isValid()
                        ? _window->geometry()
                        : _normalGeometry;
    // Only the maximised state is kept: a window closed in full screen is stored with 0 and comes
    // back at its normal size.
    const bool maximised = _window->windowStates() & Qt::WindowMaximized;
    // The order is x, y, width, height, maximised, for example "100,80,1200,800,1";
    // restoreWindowState reads the fields back by position.
    const QString text = QStringLiteral("%1,%2,%3,%4,%5")
                             .arg(g.x())
                             .arg(g.y())
                             .arg(g.width())
                             .arg(g.height())
                             .arg(maximised ? 1 : 0);
    if (!Platform::instance().preferences().setString(pref_keys::windowState, text))
        debugLog(QStringLiteral("Window state error: not stored"));
}

void DesktopIntegration::restoreWindowState() {
    if (!_window)
        return;
    const QStringList parts =
        Platform::instance().preferences().getString(pref_keys::windowState).value_or(QString()).split(u',');
    // An unset preference splits into one empty part and ends here, leaving the window as it was
    // created.
    if (parts.size() != 5)
        return;
    // toInt returns 0 for text that is no number, so the flags are needed to tell a real 0 from a
    // damaged field.
    bool ok[5] = {};
    const int values[5] = {parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]),
                           parts[3].toInt(&ok[3]), parts[4].toInt(&ok[4])};
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return;
    // A stored width of 300 with a minimum of 480 becomes 480, for a minimum that has grown since
    // the size was saved.
    const QSize size(std::max(values[2], _window->minimumWidth()),
                     std::max(values[3], _window->minimumHeight()));
    if (size.width() > 0 && size.height() > 0 && size.width() < 100000 && size.height() < 100000)
        _window->resize(size);
    // Only where a screen still shows the title bar: a monitor unplugged since must not take the window.
    const QRect wanted(QPoint(values[0], values[1]), size);
    for (QScreen* screen : QGuiApplication::screens()) {
        // Tests the top 40 pixels of the window, not its whole area. At y = -100 with a screen
        // starting at 0 the strip ends above the screen, so the position is not used although the
        // lower part would show.
        if (screen->availableGeometry().intersects(QRect(wanted.topLeft(), QSize(size.width(), 40)))) {
            _window->setPosition(wanted.topLeft());
            break;
        }
    }
    // Taken before maximising, so the next save still has the plain size and position to store.
    _normalGeometry = QRect(_window->position(), _window->size());
    if (values[4] == 1)
        _window->showMaximized();
}

bool DesktopIntegration::eventFilter(QObject* watched, QEvent* event) {
    // Closing goes to the tray only when the user asked for it and the tray is there to bring the
    // window back; a quit (the settings page's exit, the tray's, Ctrl+Q, MPRIS) always ends.
    if (watched == _window && event->type() == QEvent::Close && !_quitting &&
        DesktopSettings::instance().closeToTray() && _tray && _tray->isVisible()) {
        // Events start out accepted, so filtering this one out is not enough: ignore() is what
        // tells Qt that the close was refused.
        event->ignore();
        _window->hide();
        _updateTray();
        return true;
    }
    // Covers a window shown or hidden by other means than toggleWindow, so the menu's text follows
    // it.
    if (watched == _window && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        _updateTray();
    if (watched == _window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        _window->windowStates() == Qt::WindowNoState && _window->isVisible())
        _normalGeometry = _window->geometry();
    return QObject::eventFilter(watched, event);
}

void DesktopIntegration::toggleWindow() {
    if (!_window)
        return;
    // A minimised window still counts as visible to Qt, so it is tested for separately and brought
    // back instead of hidden.
    if (_window->isVisible() && !(_window->windowStates() & Qt::WindowMinimized)) {
        _window->hide();
    } else {
        if (_window->windowStates() & Qt::WindowMinimized)
            _window->showNormal();
        else
            _window->show();
        // Showing a window does not by itself put it in front or give it the keyboard focus.
        _window->raise();
        _window->requestActivate();
    }
    _updateTray();
}

void DesktopIntegration::_updateTray() {
    const bool wanted = _window && DesktopSettings::instance().trayIcon();
    if (!wanted) {
        // The icon is hidden, not deleted, so its menu and connections are ready when the switch
        // is turned on again.
        if (_tray)
            _tray->hide();
        return;
    }
    if (!_tray) {
        // The icon the desktop entry names, from the icon theme where it is installed.
        QIcon icon = QIcon::fromTheme(QGuiApplication::desktopFileName(), QGuiApplication::windowIcon());
        if (icon.isNull())
            icon = QIcon(QStringLiteral(":/assets/images/tembro_player_logo.png"));
        _tray = new QSystemTrayIcon(icon, this);
        // A menu is a widget and cannot have this plain QObject as its parent, and setContextMenu
        // takes no ownership, so the unique_ptr keeps it alive.
        _trayMenu = std::make_unique<QMenu>();
        // The actions start without text; _retranslateTray fills them in below before the icon is
        // shown.
        _previous = _trayMenu->addAction(QString());
        _playPause = _trayMenu->addAction(QString());
        _next = _trayMenu->addAction(QString());
        _trayMenu->addSeparator();
        _showHide = _trayMenu->addAction(QString());
        _quit = _trayMenu->addAction(QString());
        PlayerService& player = PlayerService::instance();
        connect(_previous, &QAction::triggered, this,
                [] { fireAndForget(PlayerService::instance().previous(), QStringLiteral("Tray error: ")); });
        connect(_playPause, &QAction::triggered, this, [] {
            fireAndForget(PlayerService::instance().togglePlayPause(), QStringLiteral("Tray error: "));
        });
        connect(_next, &QAction::triggered, this,
                [] { fireAndForget(PlayerService::instance().next(), QStringLiteral("Tray error: ")); });
        connect(_showHide, &QAction::triggered, this, &DesktopIntegration::toggleWindow);
        connect(_quit, &QAction::triggered, this, &DesktopIntegration::quit);
        connect(_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Trigger is the plain click. Other reasons, such as the request for the context menu,
            // must not toggle the window.
            if (reason == QSystemTrayIcon::Trigger)
                toggleWindow();
        });
        // Made inside the creation branch, so these connections exist once however often
        // _updateTray runs.
        connect(&Localization::instance(), &Localization::localeChanged, this,
                [this] { _retranslateTray(); });
        connect(&player, &PlayerService::currentSongChanged, this, [this] { _retranslateTray(); });
        _tray->setContextMenu(_trayMenu.get());
    }
    _retranslateTray();
    _tray->show();
}

void DesktopIntegration::_retranslateTray() {
    if (!_tray)
        return;
    PlayerService& player = PlayerService::instance();
    const bool playing = player.isAttached() && player.playing();
    _previous->setText(translated("tray_previous"));
    _playPause->setText(playing ? translated("tray_pause") : translated("tray_play"));
    _next->setText(translated("tray_next"));
    // The same test as in toggleWindow, so that the text names what the click will do.
    const bool shown = _window && _window->isVisible() && !(_window->windowStates() & Qt::WindowMinimized);
    _showHide->setText(shown ? translated("tray_hide_window") : translated("tray_show_window"));
    _quit->setText(translated("tray_quit"));
    QString tip = QGuiApplication::applicationDisplayName();
    // With a song the tooltip reads "title — artist · album"; without one it stays the program's
    // name.
    if (const std::optional<Song> song = player.currentSong()) {
        const auto [title, body] = notificationTexts(*song);
        tip = title + QStringLiteral(" — ") + body;
    }
    _tray->setToolTip(tip);
}
