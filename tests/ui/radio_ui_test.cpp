// SPDX-License-Identifier: GPL-3.0-or-later
// The radio tab in the running app against a loopback directory and stream: the keyboard path through
// search, chips and stations, a dead station's snack bar, and screenshots.
#include "audio/audio_engine.h"
#include "platform/app_settings.h"
#include "screens/radio_screen_state.h"
#include "services/locale_service.h"
#include "services/player_service.h"
#include "services/radio_service.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/quick_items.h"
#include "support/radio_directory_server.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {
/// The app with its radio tab, on a loopback directory whose stations all stream from one loopback
/// station ("/live"), which plays or answers with @p status.
class RadioApp {
public:
    // The route, the stations' address and the mirror override are in place before RunningApp is
    // made, so the first list the app loads already leads to the loopback servers. The two
    // parameters fail separately: a status breaks the stream, a behaviour breaks the directory.
    explicit RadioApp(int status = 200,
                      RadioDirectoryServer::Behaviour behaviour = RadioDirectoryServer::Behaviour::fixtures)
        : directory(behaviour) {
        // With 200 the route streams the tone without end, as a live station does; with another
        // value, such as 404, it answers with that status and a short body.
        if (status == 200)
            streams.route(QStringLiteral("/live"), AudioStreamServer::Mode::endless,
                          test_util::readFile(test_audio::tone(2000, QStringLiteral("mp3"))));
        else
            streams.route(QStringLiteral("/live"), AudioStreamServer::Mode::status, "gone", status);
        // The same 2000 as the tone's length above; change the two together.
        streams.setBodyDuration(QStringLiteral("/live"), 2000);
        directory.pointStationsAt(streams.url(QStringLiteral("/live")));
        AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), directory.baseUrl());
        app = std::make_unique<RunningApp>();
    }
    // Waits for the end of loading, not for success, so a directory that fails also gives true.
    // The test of the failed list relies on this and asks hasError() afterwards.
    bool openTab() {
        if (!app->waitForMain() || !app->openTab(QStringLiteral("radio")))
            return false;
        return spinUntil([&] { return radio() && !radio()->loading(); });
    }
    RadioScreenState* radio() const {
        return app->state<RadioScreenState>(QStringLiteral("radioScreen"), "radioState");
    }
    // False both for an item that does not exist and for one without the keyboard focus.
    bool focused(const QString& name) const {
        QQuickItem* it = app->item(name);
        return it && it->hasActiveFocus();
    }
    RunningApp* operator->() const { return app.get(); }

    // Both servers are declared before the app, so they are destroyed after it and are still there
    // while it shuts down.
    AudioStreamServer streams;
    RadioDirectoryServer directory;
    std::unique_ptr<RunningApp> app;
};

} // namespace

TEST(RadioUi, keyboardWalksSearchChipsAndStationsAndEnterPlays) {
    RadioApp app;
    ASSERT_TRUE(app.openTab());
    RadioScreenState* radio = app.radio();
    EXPECT_EQ(radio->stations().size(), 11);
    EXPECT_TRUE(app->shows(QStringLiteral("stationRow_0")));
    EXPECT_EQ(app->text(QStringLiteral("radioSearchField")), QString());

    // Type a search and submit it with Enter.
    app->item(QStringLiteral("radioSearchField"))->forceActiveFocus(Qt::TabFocusReason);
    for (char c : std::string("lofi"))
        QTest::keyClick(app->window, c);
    app->press(Qt::Key_Return);
    // Not loading is also true in the moment before the search starts. The count settles it: the
    // opening list had 11 stations, so 5 can only come from the new one.
    ASSERT_TRUE(spinUntil([&] { return !radio->loading() && radio->stations().size() == 5; }));
    // A typed search belongs to no genre, and -1 stands for no active chip.
    EXPECT_EQ(radio->activeChip(), -1);

    // Tab: the search button, then the chips, walked with the arrows; Enter picks "rock".
    app->press(Qt::Key_Tab);
    EXPECT_TRUE(app.focused(QStringLiteral("radioSearchButton")));
    // The chips are a single stop for Tab; the arrows move inside them.
    app->press(Qt::Key_Tab);
    ASSERT_TRUE(app.focused(QStringLiteral("radioChips")));
    app->press(Qt::Key_Right);
    app->press(Qt::Key_Right);
    // From index 0, two steps right give 2. This is only the keyboard's position: the genre
    // becomes active with Enter, which the wait below sees in activeChip().
    EXPECT_EQ(app->item(QStringLiteral("radioChips"))->property("currentIndex").toInt(), 2);
    app->press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !radio->loading() && radio->activeChip() == 2; }));
    EXPECT_EQ(radio->stations().size(), 6);
    // Checked twice, because the state's text and the text shown in the field could drift apart.
    EXPECT_TRUE(radio->searchText().isEmpty()) << "a genre clears the search";
    EXPECT_EQ(app->text(QStringLiteral("radioSearchField")), QString());

    // Tab into the stations; Down, then Enter plays the second one with the list as the queue.
    app->press(Qt::Key_Tab);
    ASSERT_TRUE(app.focused(QStringLiteral("radioStationList")));
    // The list starts at row 0, so one step down makes row 1 current, the second station.
    app->press(Qt::Key_Down);
    EXPECT_EQ(app->item(QStringLiteral("radioStationList"))->property("currentIndex").toInt(), 1);
    app->press(Qt::Key_Return);
    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    ASSERT_TRUE(spinUntil([&] { return handler->player().playing(); }, 30s));
    EXPECT_EQ(handler->currentSongOrNull()->id, radio->stations()[1].id);
    // The queue has the 6 stations of the genre list, not just the one that was picked.
    EXPECT_EQ(handler->songQueue().size(), 6);
    EXPECT_EQ(app->text(QStringLiteral("miniPlayerTitle")), radio->stations()[1].title);

    // Up from the first row goes back to the chips.
    app->press(Qt::Key_Up);
    app->press(Qt::Key_Up);
    EXPECT_TRUE(app.focused(QStringLiteral("radioChips")));
}

namespace {
/// Every visible item under @p root (@p root included) that @p match accepts.
QList<QQuickItem*> visibleUnder(QQuickItem* root, const std::function<bool(QQuickItem*)>& match) {
    // Walks the tree breadth first, so items nearer the root come first in the result, and first()
    // on it gives the shallowest match. A hidden item is dropped with its whole subtree; the
    // children of a match are still searched.
    QList<QQuickItem*> found;
    QList<QQuickItem*> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (!item->isVisible())
            continue;
        if (match(item))
            found << item;
        queue << item->childItems();
    }
    return found;
}

QQuickItem* textUnder(QQuickItem* root) {
    // The class is asked for by name through the meta-object, which needs no private Qt Quick
    // header and also accepts types derived from it. Null when no text is visible.
    const auto texts = visibleUnder(root, [](QQuickItem* i) { return i->inherits("QQuickText"); });
    return texts.isEmpty() ? nullptr : texts.first();
}

/// The height in the window at which a one-line text's letters are centred, from its font's shapes.
qreal inkCentreY(QQuickItem* text) {
    const QFont font = text->property("font").value<QFont>();
    // The rectangle is relative to the baseline, with negative y above it. Letters reaching from
    // -14 to 0 have their centre at -7; with the baseline at 20 that is y 13 in the item, which is
    // then mapped to the scene.
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text->property("text").toString());
    return text->mapToScene(QPointF(0, text->baselineOffset() + ink.center().y())).y();
}
} // namespace

// A label's letters are centred on its icon (home tabs, the navigation bar) and in its chip, in a Latin
// face and in Nastaliq, whose line box reaches far above its letters and once put every label low.
TEST(RadioUi, labelsAreCentredOnTheirIconsAndChipsInEveryScript) {
    RadioApp app;
    ASSERT_TRUE(app.openTab());
    QQuickItem* root = app->window->contentItem();
    // Looks the items up anew on each call, because changing the language rebuilds the bars and
    // pointers from before would be stale.
    auto named = [&](const QString& prefix) {
        return visibleUnder(root, [&](QQuickItem* i) { return i->objectName().startsWith(prefix); });
    };
    for (const char* language : {"en", "ur"}) {
        const QString family = QLatin1String(language) == "ur" ? QStringLiteral("Noto Nastaliq Urdu")
                                                               : QStringLiteral("Poppins");
        LocaleService::instance().selectLanguage(QString::fromLatin1(language));
        // The first tab's label stands for the rest: once it has the expected family and no route
        // is moving, positions can be measured.
        ASSERT_TRUE(spinUntil([&] {
            const auto tabs = named(QStringLiteral("tab_"));
            QQuickItem* label = tabs.isEmpty() ? nullptr : textUnder(tabs.first());
            return label && label->property("font").value<QFont>().family() == family && app->routesSettled();
        }));
        (void)app->window->grabWindow(); // a rendered frame has laid out the rebuilt bars
        // Controls without a label are skipped below, so the count makes sure that the loop really
        // measured something.
        int checked = 0;
        // An icon beside its label: the home tabs and the navigation bar's selected item.
        for (QQuickItem* control : named(QStringLiteral("tab_")) + named(QStringLiteral("nav_"))) {
            const auto icons =
                visibleUnder(control, [](QQuickItem* i) { return i->property("iconName").isValid(); });
            QQuickItem* label = textUnder(control);
            if (icons.isEmpty() || !label)
                continue; // an unselected navigation item shows its icon alone
            // Both values are heights in the scene and may differ by 2.5: an icon centred at 40
            // accepts letters centred from 37.5 to 42.5.
            EXPECT_NEAR(inkCentreY(label), RunningApp::sceneRect(icons.first()).center().y(), 2.5)
                << language << ": the label of " << control->objectName().toStdString() << " is off its icon";
            ++checked;
        }
        EXPECT_GE(checked, 7) << "six home tabs and the selected navigation item";
        // A chip's label in the middle of its pill.
        for (QQuickItem* chip : named(QStringLiteral("radioChip_"))) {
            QQuickItem* label = textUnder(chip);
            // Unlike a navigation item, a chip without a visible label is a failure and not a case
            // to skip.
            ASSERT_NE(label, nullptr);
            EXPECT_NEAR(inkCentreY(label), RunningApp::sceneRect(chip).center().y(), 2.5)
                << language << ": the label of " << chip->objectName().toStdString() << " is off centre";
        }
    }
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

TEST(RadioUi, aDeadStationSaysSoInASnackBar) {
    // The directory works as usual and the list loads; the 404 comes from the stream, so the
    // failure appears when a station is played.
    RadioApp app(404);
    ASSERT_TRUE(app.openTab());
    ASSERT_TRUE(app->click(QStringLiteral("stationRow_0")));
    ASSERT_TRUE(spinUntil(
        [&] {
            return app->text(QStringLiteral("snackBarText")) ==
                   QStringLiteral("Could not play Harbor Lights FM");
        },
        30s));
    EXPECT_TRUE(app->shows(QStringLiteral("snackBar")));
    // Taken after the failed play and before the click on the heart, so that a play started by
    // that click would show as a difference.
    const int plays = app.radio()->playCounter();
    // The heart of a row makes the station a favorite.
    QQuickItem* row = app->item(QStringLiteral("stationRow_1"));
    QQuickItem* heart = test_util::findItem(row, QStringLiteral("stationHeart"));
    ASSERT_NE(heart, nullptr);
    const QPointF centre = heart->mapToScene(QPointF(heart->width() / 2, heart->height() / 2));
    // A real mouse event at the heart's centre in window coordinates, which has to pass through
    // the row as a user's click would. Setting the property directly would not show that the row
    // leaves the click alone.
    QTest::mouseClick(app->window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_TRUE(spinUntil([&] { return heart->property("favorite").toBool(); }));
    EXPECT_EQ(app.radio()->playCounter(), plays) << "the heart does not play";
}

TEST(RadioUi, aFailedListSaysWhyInTheCurrentLanguage) {
    // The stream would play, but the directory answers 503, so there is no list to play from.
    RadioApp app(200, RadioDirectoryServer::Behaviour::status503);
    ASSERT_TRUE(app.openTab());
    ASSERT_TRUE(app.radio()->hasError());
    EXPECT_EQ(app->text(QStringLiteral("radioErrorText")),
              QStringLiteral("Could not load stations. Check your connection."));
    EXPECT_TRUE(app->shows(QStringLiteral("radioErrorText")));

    // No new load is asked for, so the message already on screen has to follow the language by
    // itself.
    LocaleService::instance().selectLanguage(QStringLiteral("hi"));
    EXPECT_TRUE(spinUntil([&] {
        return app->text(QStringLiteral("radioErrorText")) ==
               QString::fromUtf8("स्टेशन लोड नहीं हो सके। अपना कनेक्शन जाँचें।");
    }));
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

TEST(RadioScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    // Four views for each of the two themes and three for Urdu, whose round leaves out the genre;
    // the list must agree with the captureAll() calls in the child.
    screenshots::captureInChild(
        QStringLiteral("RadioScreenshotChild.*"),
        {"radio_popular_sakura.png", "radio_tag_sakura.png", "radio_no_result_sakura.png",
         "radio_error_sakura.png", "radio_popular_midnightNeon.png", "radio_tag_midnightNeon.png",
         "radio_no_result_midnightNeon.png", "radio_error_midnightNeon.png", "radio_popular_urdu.png",
         "radio_no_result_urdu.png", "radio_error_urdu.png"},
        180000);
}

TEST(RadioScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by RadioScreenshots.underX11";
    RadioApp app;
    ASSERT_TRUE(app.openTab());
    RadioScreenState* radio = app.radio();
    const QString good = app.directory.baseUrl();
    const QString refused = QStringLiteral("http://127.0.0.1:9");
    // Returns the result of the wait, so that callers can assert on it; pictures() below drops its
    // own, as a late picture is no failure.
    auto settle = [&] { return spinUntil([&] { return !radio->loading() && radio->loadsRunning() == 0; }); };
    // The pictures come from the loopback server and are cached; give them a moment to show.
    auto pictures = [&] {
        spinUntil(
            [&] {
                QQuickItem* first = app->shown(QStringLiteral("stationArtwork"));
                return first && first->property("showingPicture").toBool();
            },
            5s);
    };

    auto captureAll = [&](const QString& suffix, bool withTag) {
        // Begins from the popular list each time, because the previous round ended on the error
        // view.
        radio->loadPopular();
        ASSERT_TRUE(settle());
        pictures();
        // The row's lines sit inside it with room below, in every language (Nastaliq's tall line once
        // pushed the subtitle onto the row's bottom edge).
        QQuickItem* row = app->shown(QStringLiteral("stationRow_0"));
        QQuickItem* subtitle =
            row ? test_util::findItem(row, QStringLiteral("stationSubtitle"), true) : nullptr;
        ASSERT_TRUE(row && subtitle);
        // At least 6 units must stay free below the subtitle: in a row ending at 200 it may reach
        // down to 194.
        EXPECT_LE(RunningApp::sceneRect(subtitle).bottom(), RunningApp::sceneRect(row).bottom() - 6)
            << suffix.toStdString() << ": the subtitle sits on the row's edge";
        screenshots::saveSettled(app->window, ("radio_popular_" + suffix + ".png").toUtf8().constData());
        if (withTag) {
            radio->selectTag(QStringLiteral("rock"));
            ASSERT_TRUE(settle());
            pictures();
            screenshots::saveSettled(app->window, ("radio_tag_" + suffix + ".png").toUtf8().constData());
        }
        // The field's text and the search are set separately: the first puts zzz in the field for
        // the picture, the second runs the query that finds nothing.
        radio->setSearchText(QStringLiteral("zzz"));
        radio->search(QStringLiteral("zzz"));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(app->shows(QStringLiteral("radioEmpty")));
        screenshots::saveSettled(app->window, ("radio_no_result_" + suffix + ".png").toUtf8().constData());
        // With the directory out of reach, the next load fails. The rounds ask for jazz only in
        // this state, so no earlier list for it can stand in for the failed one. The good address
        // returns at the end for the next round.
        AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), refused);
        radio->selectTag(QStringLiteral("jazz"));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(app->shows(QStringLiteral("radioRetry")));
        screenshots::saveSettled(app->window, ("radio_error_" + suffix + ".png").toUtf8().constData());
        AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), good);
    };

    captureAll(QStringLiteral("sakura"), true);
    AppThemeManager::instance().changeThemeByName(QStringLiteral("midnightNeon"));
    ASSERT_TRUE(spinUntil([&] {
        return app->window->color().rgba() == AppThemeManager::instance().current()->backgroundColor().rgba();
    }));
    captureAll(QStringLiteral("midnightNeon"), true);
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    ASSERT_TRUE(spinUntil([&] {
        return app->window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    // The theme stays midnightNeon for the Urdu pictures, and false skips the genre view, which
    // has no Urdu file in the parent's list.
    captureAll(QStringLiteral("urdu"), false);
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

TEST(RadioUi, aStationsDetailsOpenWithIOrItsInfoButtonAndCloseWithEscape) {
    RadioApp app;
    ASSERT_TRUE(app.openTab());
    QQuickItem* list = app->item(QStringLiteral("radioStationList"));
    list->forceActiveFocus(Qt::TabFocusReason);
    app->press(Qt::Key_I);
    QQuickItem* codec = app->waitShown(QStringLiteral("stationDetail_station_codec"));
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->property("text").toString(), QStringLiteral("MP3"));
    EXPECT_EQ(app->text(QStringLiteral("stationDetail_station_bitrate")), QStringLiteral("128 kbit/s"));
    EXPECT_EQ(app->text(QStringLiteral("stationDetailsTitle")), app.radio()->stations()[0].title);
    const QRectF window(0, 0, app->window->width(), app->window->height());
    // Being shown is not enough: each part must lie wholly inside the window. This is waited for,
    // as the details may still be moving into place.
    for (const char* part : {"stationDetailsTitle", "stationDetail_station_homepage", "stationDetailsClose"})
        EXPECT_TRUE(app->waitFor([&] {
            QQuickItem* item = app->shown(QString::fromLatin1(part));
            return item && window.contains(RunningApp::sceneRect(item));
        })) << part;
    app->screenshot("radio_station_details.png");
    app->press(Qt::Key_Escape);
    // The first details must be gone before the second are opened, so that the two ways of opening
    // are tested apart.
    ASSERT_TRUE(app->waitFor([&] { return !app->shows(QStringLiteral("stationDetailsTitle")); }));
    // The row's info button opens the same for its station.
    ASSERT_TRUE(app->clickIn(QStringLiteral("stationRow_1"), QStringLiteral("stationInfo")));
    // Waits for the second station's title and not merely for a title, which proves that the
    // button opened its own row and not the list's current one.
    ASSERT_TRUE(app->waitFor([&] {
        return app->text(QStringLiteral("stationDetailsTitle")) == app.radio()->stations()[1].title;
    }));
    ASSERT_TRUE(app->click(QStringLiteral("stationDetailsClose")));
    ASSERT_TRUE(app->waitFor([&] { return !app->shows(QStringLiteral("stationDetailsTitle")); }));
}
