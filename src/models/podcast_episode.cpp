// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/podcast_episode.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

/// The character an entity names (the few feeds use, and numeric ones); none for others.
QString entityText(QStringView name) {
    if (name.startsWith(u'#')) {
        bool ok = false;
        // "#x41" is read as 41 in base 16 and "#65" as 65 in base 10, both giving "A". The size
        // test guards name[1] for a lone "#", whose empty digits then leave ok false.
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X')
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        // Zero, surrogate halves and values past the end of Unicode are no characters; the empty
        // result makes the caller keep the entity as written.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},    {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},     {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},   {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("hellip"), QStringLiteral("…")}, {QStringLiteral("mdash"), QStringLiteral("—")},
        {QStringLiteral("ndash"), QStringLiteral("–")},  {QStringLiteral("rsquo"), QStringLiteral("’")},
        {QStringLiteral("lsquo"), QStringLiteral("‘")},  {QStringLiteral("rdquo"), QStringLiteral("”")},
        {QStringLiteral("ldquo"), QStringLiteral("“")},
    };
    // Names are matched with their case, and an unknown one gives an empty string, which the
    // caller takes as "not an entity".
    return named.value(name.toString());
}

bool isBlockTag(QStringView tag) {
    static const QStringList blocks = {QStringLiteral("p"),   QStringLiteral("br"), QStringLiteral("li"),
                                       QStringLiteral("div"), QStringLiteral("ul"), QStringLiteral("ol"),
                                       QStringLiteral("h1"),  QStringLiteral("h2"), QStringLiteral("h3")};
    return blocks.contains(tag.toString().toLower());
}

} // namespace

QString plainTextOfMarkup(const QString& html, int limit) {
    // A description is shown as plain text: markup is dropped, never rendered, so a feed cannot style
    // or link anything in the view.
    QString out;
    out.reserve(std::min<qsizetype>(html.size(), limit + 1));
    bool pendingSpace = false;
    bool pendingBreak = false;
    // White space is only noted here and written just before the next visible character, so runs
    // shrink to one separator and none starts or ends the text. A break wins over a space:
    // "<p>a</p> <p>b" gives "a", a newline, then "b".
    auto put = [&](const QString& text) {
        for (const QChar c : text) {
            if (c.isSpace()) {
                pendingSpace = true;
                continue;
            }
            if (!out.isEmpty()) {
                if (pendingBreak)
                    out += QLatin1Char('\n');
                else if (pendingSpace)
                    out += QLatin1Char(' ');
            }
            pendingSpace = pendingBreak = false;
            out += c;
        }
    };
    // The loop runs until the text is longer than the limit, not merely equal to it. That extra
    // length is what tells the code below that something was cut, so a text of exactly the limit
    // gets no ellipsis.
    for (qsizetype i = 0; i < html.size() && out.size() <= limit;) {
        const QChar c = html[i];
        if (c == u'<') {
            // A "<" that is never closed ends the text; everything from it on is dropped.
            const qsizetype end = html.indexOf(u'>', i + 1);
            if (end < 0)
                break;
            QStringView tag = QStringView(html).mid(i + 1, end - i - 1).trimmed();
            if (tag.startsWith(u'/'))
                tag = tag.mid(1);
            // The name is the leading run of letters and digits, so "br/" gives "br" and "p
            // class=x" gives "p". The slash of a closing tag is already gone, so "</p>" breaks the
            // line as "<p>" does.
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber())
                ++nameEnd;
            // Other tags leave no gap: "a<b>b</b>" becomes "ab".
            if (isBlockTag(tag.left(nameEnd)))
                pendingBreak = true;
            i = end + 1;
            continue;
        }
        if (c == u'&') {
            const qsizetype end = html.indexOf(u';', i + 1);
            // The name must have one to nine characters, so a stray "&" is not paired with a
            // semicolon far behind it. For "&amp;" at 0, end is 4 and the name is "amp".
            if (end > i + 1 && end - i <= 10) {
                const QString text = entityText(QStringView(html).mid(i + 1, end - i - 1));
                if (!text.isEmpty()) {
                    // Decoded text goes straight to the output and is not scanned again, so
                    // "&lt;b&gt;" shows as "<b>" instead of being dropped as a tag. A decoded
                    // space still merges with its neighbours.
                    put(text);
                    i = end + 1;
                    continue;
                }
            }
        }
        put(QString(c));
        ++i;
    }
    if (out.size() > limit) {
        out.truncate(limit);
        out += QStringLiteral("…");
    }
    return out;
}

OrderedJson PodcastEpisode::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["song"] = song.toJson();
    out["published"] = publishedMs;
    out["description"] = description.toStdString();
    return out;
}

// Only the song is required, and Song::fromMap may throw for its fields too. A missing or mistyped
// date or description keeps its default, so it does not cost the whole episode.
PodcastEpisode PodcastEpisode::fromJson(const OrderedJson& json) {
    if (!json.is_object())
        throw FormatException("an episode record is not an object");
    PodcastEpisode episode;
    const auto song = json.find("song");
    if (song == json.end() || !song->is_object())
        throw FormatException("an episode record has no song");
    episode.song = Song::fromMap(*song);
    const auto published = json.find("published");
    // A number with a fraction is not an integer here and leaves the date at 0.
    if (published != json.end() && published->is_number_integer())
        episode.publishedMs = published->get<int64_t>();
    const auto description = json.find("description");
    if (description != json.end() && description->is_string())
        episode.description = QString::fromStdString(description->get<std::string>());
    return episode;
}
