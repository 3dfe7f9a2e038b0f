// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio_session.h"
#include "platform/channels.h"
#include "platform/desktop_platform.h"
#include "platform/http_client.h"
#include "platform/media_renderers.h"
#include "platform/path_provider.h"
#include "platform/preferences_store.h"

#include <memory>

/// The one place services get their platform objects from. main() installs the desktop set; tests
/// install doubles before touching any service.
class Platform {
public:
    static Platform& instance();

    PreferencesStore& preferences();
    HttpClient& http();
    PathProvider& paths();
    FilePicker& filePicker();
    UrlLauncher& urlLauncher();
    ShareFacility& share();
    Haptics& haptics();
    PackageInfo& packageInfo();
    WindowCloser& windowCloser();
    AudioSession& audioSession();
    ChannelRegistry& channels();
    /// The TVs and speakers of the local network (none until the desktop set is registered).
    MediaRenderers& renderers();

    /// Registers the desktop implementations, each in its own guard: a failing one prints a line
    /// naming the facility and the error, and the next is registered.
    void registerDesktop();

    std::unique_ptr<PreferencesStore> preferencesImpl;
    std::unique_ptr<HttpClient> httpImpl;
    std::unique_ptr<PathProvider> pathsImpl;
    std::unique_ptr<FilePicker> filePickerImpl;
    std::unique_ptr<UrlLauncher> urlLauncherImpl;
    std::unique_ptr<ShareFacility> shareImpl;
    std::unique_ptr<Haptics> hapticsImpl;
    std::unique_ptr<PackageInfo> packageInfoImpl;
    std::unique_ptr<WindowCloser> windowCloserImpl;
    std::unique_ptr<AudioSession> audioSessionImpl;
    std::unique_ptr<ChannelRegistry> channelsImpl;
    std::unique_ptr<MediaRenderers> renderersImpl;

private:
    Platform() = default;
};
