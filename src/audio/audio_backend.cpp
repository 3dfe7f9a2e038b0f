// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audio_backend.h"

#include <gst/gst.h>

#include <stdexcept>

void initAudioBackend(const QString& playerTitle) {
    GError* error = nullptr;
    if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("GStreamer could not start: " + message);
    }
    // GLib allows the name to be set once per process; later calls keep the first title.
    static bool named = false;
    if (!named) {
        named = true;
        const QByteArray title = playerTitle.toUtf8();
        g_set_application_name(title.constData());
    }
}
