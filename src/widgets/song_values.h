// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// Songs as QML sees them. A view may hand a component either a `Song` value (from a C++ model) or a
/// plain object with the keys of the song's JSON form; both are read here with the record's own rules.
class SongValues : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SongValues(QObject* parent = nullptr) : QObject(parent) {}

    /// The song held by @p value, or none when it holds no song or a record that does not read.
    static std::optional<Song> fromVariant(const QVariant& value);
    /// The song's JSON form as a map; what QML reads a song's fields from.
    static QVariantMap songToMap(const Song& song);

    /// The fields of @p song (a Song or a map) for display; an empty map when it is no song.
    Q_INVOKABLE QVariantMap toMap(const QVariant& song) const;
    /// A song's length as its row shows it: m:ss, h:mm:ss from an hour; empty when not known.
    Q_INVOKABLE QString durationText(qint64 ms) const;
};
