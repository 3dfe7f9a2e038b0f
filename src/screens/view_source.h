// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

/// The address of the QML view @p name in the Tembro module, or empty while no such view is built in:
/// a section or tab whose screen is not there yet shows an empty page instead of failing to load.
inline QString viewSource(const QString& name) {
    const QString path = QStringLiteral(":/Tembro/%1.qml").arg(name);
    return QFile::exists(path) ? QStringLiteral("qrc") + path : QString();
}
