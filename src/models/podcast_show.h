// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

/// A podcast show as the directory lists it. Immutable: a search builds new ones.
struct PodcastShow {
    QString id;
    QString title;
    /// The author; "Podcast" when the directory names none.
    QString artistName = QStringLiteral("Podcast");
    std::optional<QString> artworkUrl;
    std::optional<QString> feedUrl;

    bool operator==(const PodcastShow&) const = default;
};

Q_DECLARE_METATYPE(PodcastShow)
