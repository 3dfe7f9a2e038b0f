// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/song_values.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

// Brings a song, in whichever form a view holds it, to a Song, a map of its fields or a length
// text. fromVariant tries a held Song first, then unwraps a script value, and sends a plain map
// through JSON text to Song::fromMap. toMap chains it with songToMap, so both input forms come out
// with the same keys. The object keeps no state of its own.
std::optional<Song> SongValues::fromVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Song>())
        return value.value<Song>();
    QVariant plain = value;
    // A script object arrives wrapped; unwrapped, it can pass the map test below.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        plain = value.value<QJSValue>().toVariant();
    if (!plain.canConvert<QVariantMap>())
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    // An empty object is no song, whatever fallbacks the record's reader has.
    if (map.isEmpty())
        return std::nullopt;
    try {
        // Through JSON text so that the record's own reading rules (types, fallbacks) apply.
        const QByteArray text =
            QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
        return Song::fromMap(json_util::parse(QString::fromUtf8(text)));
    } catch (const std::exception&) {
        // A record that the reader rejects by throwing counts as no song, so the exception does
        // not reach the caller.
        return std::nullopt;
    }
}

QVariantMap SongValues::songToMap(const Song& song) {
    // An absent value keeps its key with an invalid QVariant, which QML reads as undefined.
    const auto opt = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    QVariantMap m;
    m.insert(QStringLiteral("id"), qlonglong(song.id));
    m.insert(QStringLiteral("title"), song.title);
    m.insert(QStringLiteral("artist"), song.artist);
    m.insert(QStringLiteral("album"), opt(song.album));
    m.insert(QStringLiteral("duration"), qlonglong(song.duration));
    m.insert(QStringLiteral("data"), song.data);
    m.insert(QStringLiteral("folder"), opt(song.folder));
    m.insert(QStringLiteral("albumId"), song.albumId ? QVariant(qlonglong(*song.albumId)) : QVariant());
    m.insert(QStringLiteral("uri"), opt(song.uri));
    m.insert(QStringLiteral("artworkUrl"), opt(song.artworkUrl));
    m.insert(QStringLiteral("sourceKind"), songSourceKindName(song.sourceKind));
    return m;
}

QVariantMap SongValues::toMap(const QVariant& song) const {
    const auto s = fromVariant(song);
    return s ? songToMap(*s) : QVariantMap();
}

QString SongValues::durationText(qint64 ms) const {
    if (ms <= 0)
        return QString();
    // Rounded to the nearest second before the split, so that 59500 ms carries over into 1:00; 1
    // to 499 ms give 0:00.
    const qint64 total = (ms + 500) / 1000;
    const qint64 h = total / 3600;
    // Minutes are padded only behind an hour: 125000 ms gives 2:05, while 3725000 ms gives
    // 1:02:05.
    const QString mmss = QStringLiteral("%1:%2")
                             .arg(h > 0 ? QStringLiteral("%1").arg((total % 3600) / 60, 2, 10, QChar(u'0'))
                                        : QString::number((total % 3600) / 60))
                             .arg(total % 60, 2, 10, QChar(u'0'));
    return h > 0 ? QString::number(h) + u':' + mmss : mmss;
}
