// SPDX-License-Identifier: GPL-3.0-or-later
// Names from the radio directory and a podcast feed that look like markup are shown as they are: the
// station list, the mini player, the snack bar and the episodes page draw them as plain text, and a
// picture named in them is never fetched.
#include "models/json.h"
#include "platform/app_settings.h"
#include "screens/podcast_episodes_page_state.h"
#include "screens/podcasts_screen_state.h"
#include "screens/radio_screen_state.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/radio_service.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/podcast_directory_server.h"
#include "support/radio_directory_server.h"
#include "support/running_app.h"
#include "support/test_util.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

/// Every text element under the window (popups and the snack bar included) whose text holds @p marker.
QList<QQuickItem*> textsHolding(QQuickWindow* window, const QString& marker) {
    QList<QQuickItem*> found;
    QList<QQuickItem*> queue{window->contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->inherits("QQuickText") && item->property("text").toString().contains(marker))
            found << item;
        queue << item->childItems();
    }
    return found;
}

/// Text.PlainText
constexpr int kPlainText = 0;

/// Fails unless every shown text holding @p marker is plain and reads one of @p allowed exactly.
void expectPlain(QQuickWindow* window, const QString& marker, const QStringList& allowed) {
    const QList<QQuickItem*> texts = textsHolding(window, marker);
    EXPECT_FALSE(texts.isEmpty()) << marker.toStdString() << " is shown somewhere";
    for (QQuickItem* text : texts) {
        const QString shown = text->property("text").toString();
        EXPECT_EQ(text->property("textFormat").toInt(), kPlainText)
            << text->objectName().toStdString() << ": " << shown.toStdString();
        EXPECT_TRUE(allowed.contains(shown)) << shown.toStdString();
    }
}

bool requested(const QStringList& targets, const QString& part) {
    for (const QString& target : targets)
        if (target.contains(part))
            return true;
    return false;
}

} // namespace

TEST(PlainTextUi, markupInStationNamesIsShownAsWrittenAndFetchesNothing) {
    AudioStreamServer streams;
    streams.route(QStringLiteral("/live"), AudioStreamServer::Mode::status, "gone", 404);
    RadioDirectoryServer directory;
    const QString pixel =
        QStringLiteral("<img src=\"%1/tracking-pixel.png\">Pixel FM").arg(directory.baseUrl());
    const QString loud = QStringLiteral("<font size=7 color=red>Loud FM</font>");
    const QString tags = QStringLiteral("<img src=\"%1/tag-pixel.png\">jazz").arg(directory.baseUrl());
    const QString stream = streams.url(QStringLiteral("/live"));
    OrderedJson list = OrderedJson::array();
    for (const QString& name : {pixel, loud})
        list.push_back({{"stationuuid", (name == pixel ? "pixel" : "loud")},
                        {"name", name.toStdString()},
                        {"url", stream.toStdString()},
                        {"url_resolved", stream.toStdString()},
                        {"tags", tags.toStdString()},
                        {"country", "Norway"}});
    directory.answer(RadioService::popularPath(), QByteArray::fromStdString(list.dump()));
    AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), directory.baseUrl());
    RunningApp app;
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openTab(QStringLiteral("radio")));
    auto* radio = app.state<RadioScreenState>(QStringLiteral("radioScreen"), "radioState");
    ASSERT_TRUE(
        spinUntil([&] { return radio && !radio->loading() && app.shows(QStringLiteral("stationRow_1")); }));
    ASSERT_EQ(radio->stations().size(), 2);

    // The station fails to play: its name reaches the mini player and the snack bar as well.
    ASSERT_TRUE(app.click(QStringLiteral("stationRow_0")));
    const QString failed = Localization::instance().tr(QStringLiteral("error_could_not_play"),
                                                       {{QStringLiteral("title"), pixel}});
    ASSERT_TRUE(spinUntil([&] { return app.text(QStringLiteral("snackBarText")) == failed; }, 30s));
    EXPECT_EQ(app.text(QStringLiteral("miniPlayerTitle")), pixel);

    expectPlain(app.window, QStringLiteral("Pixel FM"), {pixel, failed});
    expectPlain(app.window, QStringLiteral("Loud FM"), {loud});
    for (QQuickItem* text : textsHolding(app.window, QStringLiteral("jazz")))
        EXPECT_EQ(text->property("textFormat").toInt(), kPlainText)
            << text->property("text").toString().toStdString();
    // The station list's pictures come through the same loader; by now any picture named in a text
    // would have been asked for too.
    const QStringList targets = directory.targets();
    EXPECT_FALSE(requested(targets, QStringLiteral("pixel.png")))
        << targets.join(QLatin1Char(' ')).toStdString();
    AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), QString());
}

TEST(PlainTextUi, markupInEpisodeTitlesIsShownAsWrittenAndFetchesNothing) {
    PodcastDirectoryServer server;
    server.setAudio(test_util::readFile(test_audio::tone(20000, QStringLiteral("mp3"))));
    const QString script = QStringLiteral("<script>alert(1)</script> Brass");
    const QString pixel =
        QStringLiteral("<img src=\"%1/episode-pixel.png\">Pixel Hour").arg(server.baseUrl());
    const QString feed = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>Vinyl After Dark</title>
<item><title>%2</title><enclosure url="%1/media/brass.mp3" type="audio/mpeg" length="1"/></item>
<item><title>%3</title><enclosure url="%1/media/pixel.mp3" type="audio/mpeg" length="1"/></item>
</channel></rss>)")
                             .arg(server.baseUrl(), script.toHtmlEscaped(), pixel.toHtmlEscaped());
    server.answer(QStringLiteral("/feeds/vinyl-after-dark/rss"), feed.toUtf8(), 200, "application/rss+xml");
    AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), server.baseUrl());
    RunningApp app;
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openTab(QStringLiteral("podcasts")));
    auto* podcasts = app.state<PodcastsScreenState>(QStringLiteral("podcastsScreen"), "podcastsState");
    ASSERT_TRUE(spinUntil([&] { return podcasts && !podcasts->loading() && !podcasts->shows().isEmpty(); }));
    int row = -1;
    for (int i = 0; i < podcasts->shows().size(); ++i)
        if (podcasts->shows()[i].title == QStringLiteral("Vinyl After Dark"))
            row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(app.click(QStringLiteral("showRow_%1").arg(row)));
    ASSERT_TRUE(spinUntil([&] { return app.shows(QStringLiteral("episodeRow_1")) && app.routesSettled(); }));

    ASSERT_TRUE(app.click(QStringLiteral("episodeRow_0")));
    ASSERT_TRUE(spinUntil([&] { return app.text(QStringLiteral("miniPlayerTitle")) == script; }, 30s));

    expectPlain(app.window, QStringLiteral("alert(1)"), {script});
    expectPlain(app.window, QStringLiteral("Pixel Hour"), {pixel});
    // The title shows as soon as the episode is queued; the engine's request may come a moment later.
    EXPECT_TRUE(spinUntil([&] { return requested(server.targets(), QStringLiteral("/media/brass.mp3")); }));
    const QStringList targets = server.targets();
    EXPECT_FALSE(requested(targets, QStringLiteral("episode-pixel.png")))
        << targets.join(QLatin1Char(' ')).toStdString();
    AppSettings::instance().setOverride(QStringLiteral("itunes_base_url"), QString());
}
