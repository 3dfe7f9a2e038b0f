// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

/// A file that is not OPML we can read: not XML, too large, or without an "opml" root.
class OpmlFormatError : public std::runtime_error {
public:
    explicit OpmlFormatError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

/**
 * @brief OPML, the list of feeds every podcast app imports and exports.
 *
 * Files from other apps nest outlines in folders, name a feed by "title", "text" or nothing at all,
 * and spell the feed attribute "xmlUrl" in more than one case; all of that is read. Like feeds, the
 * files come from outside: the body is capped, no DTD entity is ever expanded (pugixml has no DTD
 * processing), and only web addresses are taken.
 */
namespace opml {

struct Feed {
    QString title; ///< empty when the file names none
    QString feedUrl;
};

inline constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
inline constexpr int kMaxFeeds = 5000;

/// The feeds of @p body in document order, each address once. Throws OpmlFormatError.
QList<Feed> parse(const QByteArray& body);

/// An OPML 2.0 document listing @p feeds, titled @p title.
QByteArray write(const QList<Feed>& feeds, const QString& title);

} // namespace opml
