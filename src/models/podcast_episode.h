// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QList>
#include <QString>

#include <cstdint>

/// An episode as a listener sees it in a subscribed show: the playable Song with the feed's
/// publication date and its description as plain text.
struct PodcastEpisode {
    Song song;
    /// Milliseconds since the epoch (UTC); 0 when the feed gives no readable date.
    int64_t publishedMs = 0;
    /// Plain text (markup removed), shortened to kMaxDescription characters.
    QString description;

    static constexpr int kMaxDescription = 4000;

    OrderedJson toJson() const;
    /// Throws FormatException on a malformed record.
    static PodcastEpisode fromJson(const OrderedJson& json);
};

/// The plain text of @p html (a feed's description): tags dropped, entities read, runs of white space
/// made one, at most @p limit characters.
QString plainTextOfMarkup(const QString& html, int limit);
