// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/audio_handler.h"

KorvaneAudioHandler::KorvaneAudioHandler(QObject* parent) : QObject(parent) {}
