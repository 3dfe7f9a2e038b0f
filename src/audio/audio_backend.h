// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// Initialises GStreamer once per process and names the player for the sound server
/// (the name shown in the desktop's volume mixer). Throws when GStreamer cannot start.
void initAudioBackend(const QString& playerTitle);
