// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/mpris_root_adaptor.h"

#include <QGuiApplication>

MprisRootAdaptor::MprisRootAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}

QString MprisRootAdaptor::identity() const {
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tembro Player") : name;
}

QString MprisRootAdaptor::desktopEntry() const {
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() ? QStringLiteral("com.tembrolabs.TembroPlayer") : name;
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    // The formats the player decodes (.mp3 .m4a .aac .wav .flac .ogg .opus .wma .aiff .aif), under every
    // name the desktop's file managers give them; the desktop entry offers the same ones.
    return {QStringLiteral("audio/mpeg"),     QStringLiteral("audio/mp3"),
            QStringLiteral("audio/x-mp3"),    QStringLiteral("audio/mp4"),
            QStringLiteral("audio/x-m4a"),    QStringLiteral("audio/aac"),
            QStringLiteral("audio/x-aac"),    QStringLiteral("audio/wav"),
            QStringLiteral("audio/x-wav"),    QStringLiteral("audio/vnd.wave"),
            QStringLiteral("audio/flac"),     QStringLiteral("audio/x-flac"),
            QStringLiteral("audio/ogg"),      QStringLiteral("audio/x-vorbis+ogg"),
            QStringLiteral("audio/opus"),     QStringLiteral("audio/x-opus+ogg"),
            QStringLiteral("audio/x-ms-wma"), QStringLiteral("audio/aiff"),
            QStringLiteral("audio/x-aiff")};
}
