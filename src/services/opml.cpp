// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/opml.h"

#include "platform/web_address.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>

#include <pugixml.hpp>

#include <cstring>
#include <sstream>
#include <vector>

namespace {

/// The value of the first attribute of @p node named @p name in any case ("xmlUrl", "xmlurl").
QString attribute(const pugi::xml_node& node, const char* name) {
    // The first attribute whose name matches wins, even if its value is empty; a later spelling of
    // the same name is not looked at.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (strcasecmp(a.name(), name) == 0)
            return QString::fromUtf8(a.value()).trimmed();
    return {};
}

// Drops a namespace prefix, so "x:outline" compares as "outline". The result points into the
// node's own name and is valid only as long as the document is.
const char* localName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

} // namespace

namespace opml {

QList<Feed> parse(const QByteArray& body) {
    // Checked before parsing, so an oversized body never costs the memory of a tree; exactly
    // kMaxBytes still passes.
    if (body.size() > kMaxBytes)
        throw OpmlFormatError(QStringLiteral("The file is larger than %1 bytes").arg(kMaxBytes));
    pugi::xml_document doc;
    // No parse_doctype: a DOCTYPE is skipped whole, so no entity of the file is defined or expanded.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(body.constData(), size_t(body.size()), pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        throw OpmlFormatError(QStringLiteral("The file is not XML (%1 at byte %2)")
                                  .arg(QString::fromUtf8(parsed.description()))
                                  .arg(parsed.offset));
    const pugi::xml_node root = doc.document_element();
    if (!root || strcasecmp(localName(root), "opml") != 0)
        throw OpmlFormatError(QStringLiteral("The file is not OPML"));

    QList<Feed> feeds;
    QSet<QString> seen;
    // Folders nest outlines as deep as an app likes: walked with a stack of our own, not recursion.
    std::vector<pugi::xml_node> stack;
    // Pushed last to first, because the stack hands back the newest entry first and feeds must
    // come out in document order.
    for (pugi::xml_node c = root.last_child(); c; c = c.previous_sibling())
        stack.push_back(c);
    // Reaching kMaxFeeds ends the walk without an error: the feeds found so far are returned.
    while (!stack.empty() && feeds.size() < kMaxFeeds) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        if (node.type() != pugi::node_element)
            continue;
        // Children go on the stack before the node itself is judged, so a folder without an
        // address still yields its feeds. With A holding B and C, followed by D, the stack goes
        // from D, A to D, C, B, and the visits run A, B, C, D.
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
            stack.push_back(c);
        if (strcasecmp(localName(node), "outline") != 0)
            continue;
        const std::optional<QString> address = web_address::checked(attribute(node, "xmlUrl"));
        // Duplicates are compared by the address that the check returned, and the first outline
        // keeps its title.
        if (!address || seen.contains(*address))
            continue;
        seen.insert(*address);
        QString title = attribute(node, "title");
        if (title.isEmpty())
            title = attribute(node, "text");
        feeds.append(Feed{title, *address});
    }
    return feeds;
}

QByteArray write(const QList<Feed>& feeds, const QString& title) {
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("opml");
    root.append_attribute("version") = "2.0";
    pugi::xml_node head = root.append_child("head");
    head.append_child("title").text().set(title.toUtf8().constData());
    // The C locale keeps day and month names English whatever the user's language, and the literal
    // GMT holds because the time is taken in UTC.
    head.append_child("dateCreated")
        .text()
        .set(QLocale::c()
                 .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                 .toUtf8()
                 .constData());
    pugi::xml_node body = root.append_child("body");
    for (const Feed& feed : feeds) {
        pugi::xml_node outline = body.append_child("outline");
        const QByteArray name = feed.title.toUtf8();
        outline.append_attribute("type") = "rss";
        // The name goes into both attributes, since readers differ in which one they use; parse
        // prefers "title".
        outline.append_attribute("text") = name.constData();
        outline.append_attribute("title") = name.constData();
        outline.append_attribute("xmlUrl") = feed.feedUrl.toUtf8().constData();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

} // namespace opml
