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
    return name.isEmpty() ? QStringLiteral("tembro-player") : name;
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return {QStringLiteral("audio/mpeg"),  QStringLiteral("audio/mp4"),      QStringLiteral("audio/aac"),
            QStringLiteral("audio/x-wav"), QStringLiteral("audio/flac"),     QStringLiteral("audio/ogg"),
            QStringLiteral("audio/opus"),  QStringLiteral("audio/x-ms-wma"), QStringLiteral("audio/x-aiff")};
}
