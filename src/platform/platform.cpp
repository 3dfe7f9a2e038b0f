// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/upnp_media_renderers.h"

#include <cstdio>

// Hands out one process-wide set of platform objects, each made on first request if its slot is
// still empty. registerDesktop fills the same slots up front and overwrites what they hold, so it
// has to run before services keep references: replacing a slot destroys the object an earlier
// getter call returned. A slot whose registration failed stays as it was, and its getter then
// supplies the fallback.
Platform& Platform::instance() {
    static Platform p;
    return p;
}

// Facilities nobody registered fall back to harmless defaults: values in memory, desktop actions.
PreferencesStore& Platform::preferences() {
    // Unlike most getters, this falls back to another class than registerDesktop installs: if the
    // SQLite store cannot be made, the program still runs, but settings last only until it exits.
    if (!preferencesImpl)
        preferencesImpl = std::make_unique<MemoryPreferencesStore>();
    return *preferencesImpl;
}

HttpClient& Platform::http() {
    // The same class registerDesktop uses, so a failed registration is tried again here, this time
    // unguarded: an exception reaches the caller.
    if (!httpImpl)
        httpImpl = std::make_unique<NetworkHttpClient>();
    return *httpImpl;
}

PathProvider& Platform::paths() {
    if (!pathsImpl)
        pathsImpl = std::make_unique<DesktopPathProvider>();
    return *pathsImpl;
}

FilePicker& Platform::filePicker() {
    if (!filePickerImpl)
        filePickerImpl = std::make_unique<DesktopFilePicker>();
    return *filePickerImpl;
}

UrlLauncher& Platform::urlLauncher() {
    if (!urlLauncherImpl)
        urlLauncherImpl = std::make_unique<DesktopUrlLauncher>();
    return *urlLauncherImpl;
}

ShareFacility& Platform::share() {
    if (!shareImpl)
        shareImpl = std::make_unique<DesktopShareFacility>();
    return *shareImpl;
}

Haptics& Platform::haptics() {
    if (!hapticsImpl)
        hapticsImpl = std::make_unique<DesktopHaptics>();
    return *hapticsImpl;
}

PackageInfo& Platform::packageInfo() {
    if (!packageInfoImpl)
        packageInfoImpl = std::make_unique<BuildPackageInfo>();
    return *packageInfoImpl;
}

WindowCloser& Platform::windowCloser() {
    if (!windowCloserImpl)
        windowCloserImpl = std::make_unique<DesktopWindowCloser>();
    return *windowCloserImpl;
}

AudioSession& Platform::audioSession() {
    if (!audioSessionImpl)
        audioSessionImpl = std::make_unique<DesktopAudioSession>();
    return *audioSessionImpl;
}

ChannelRegistry& Platform::channels() {
    if (!channelsImpl)
        channelsImpl = std::make_unique<ChannelRegistry>();
    return *channelsImpl;
}

MediaRenderers& Platform::renderers() {
    // Without the UPnP object callers see an empty list and failing calls, so they need no null
    // check.
    if (!renderersImpl)
        renderersImpl = std::make_unique<NoMediaRenderers>();
    return *renderersImpl;
}

namespace {

// The new object is complete before the slot is assigned, so a throw inside make leaves the slot
// untouched.
template <typename F> void registerGuarded(const char* facility, F&& make) {
    try {
        make();
    } catch (...) {
        // The temporary byte array behind qPrintable lives until fprintf returns, so the pointer
        // must not be kept beyond this statement.
        std::fprintf(stderr, "Failed to register %s: %s\n", facility,
                     qPrintable(errorText(std::current_exception())));
    }
}

} // namespace

void Platform::registerDesktop() {
    registerGuarded("file_picker", [&] { filePickerImpl = std::make_unique<DesktopFilePicker>(); });
    registerGuarded("package_info", [&] { packageInfoImpl = std::make_unique<BuildPackageInfo>(); });
    registerGuarded("path_provider", [&] { pathsImpl = std::make_unique<DesktopPathProvider>(); });
    registerGuarded("share", [&] { shareImpl = std::make_unique<DesktopShareFacility>(); });
    registerGuarded("shared_preferences", [&] {
        preferencesImpl = std::make_unique<SqlitePreferencesStore>(SqlitePreferencesStore::defaultPath());
    });
    registerGuarded("url_launcher", [&] { urlLauncherImpl = std::make_unique<DesktopUrlLauncher>(); });
    registerGuarded("http", [&] { httpImpl = std::make_unique<NetworkHttpClient>(); });
    registerGuarded("haptics", [&] { hapticsImpl = std::make_unique<DesktopHaptics>(); });
    registerGuarded("window_close", [&] { windowCloserImpl = std::make_unique<DesktopWindowCloser>(); });
    registerGuarded("audio_session", [&] { audioSessionImpl = std::make_unique<DesktopAudioSession>(); });
    registerGuarded("channels", [&] { channelsImpl = std::make_unique<ChannelRegistry>(); });
    // The setting is read inside the lambda, so an exception from AppSettings is caught here as
    // well.
    registerGuarded("media_renderers", [&] {
        renderersImpl = std::make_unique<UpnpMediaRenderers>(
            AppSettings::instance().list(QStringLiteral("cast_interfaces")));
    });
}
