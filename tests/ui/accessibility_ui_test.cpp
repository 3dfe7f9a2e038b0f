// SPDX-License-Identifier: GPL-3.0-or-later
// The running app driven as a screen reader drives it: through Qt's accessibility interface, with no
// mouse event, and every accessible name in the user's language.
#include "views_steps.h"

#include <QAccessible>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <functional>

using test_util::spinUntil;
using namespace views_test;

namespace {

bool hasAction(QAccessibleInterface* iface, const QString& action) {
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    return actions && actions->actionNames().contains(action);
}

bool isShown(QAccessibleInterface* iface) {
    return iface->isValid() && !iface->state().invisible && !iface->rect().isEmpty();
}

/// Every shown element of the accessibility tree under @p root, depth first, as a screen reader lists them.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit,
          int depth = 0) {
    if (!root || depth > 60)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child || !isShown(child))
            continue;
        visit(child);
        walk(child, visit, depth + 1);
    }
}

/// The first shown element whose name starts with @p name and that offers the press action.
QAccessibleInterface* pressable(QQuickWindow* window, const QString& name) {
    QAccessibleInterface* found = nullptr;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        if (!found && iface->text(QAccessible::Name).startsWith(name) &&
            hasAction(iface, QAccessibleActionInterface::pressAction()))
            found = iface;
    });
    return found;
}

bool press(QQuickWindow* window, const QString& name) {
    QAccessibleInterface* target = nullptr;
    if (!spinUntil([&] { return (target = pressable(window, name)) != nullptr; }, std::chrono::seconds(5)))
        return false;
    target->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

QString currentTitle() {
    const auto song = PlayerService::instance().currentSong();
    return song ? song->title : QString();
}

/// Every English text of the translation files: none of them may be a control's name in another
/// language.
QSet<QString> englishTexts() {
    QFile file(QStringLiteral(":/assets/translations/en.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<QString> texts;
    const QJsonObject keys = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = keys.begin(); it != keys.end(); ++it)
        texts.insert(it.value().toString());
    return texts;
}

class AccessibilityUi : public ::testing::Test {
protected:
    // Controls register with the accessibility tree only while an assistive technology is there.
    void SetUp() override { QAccessible::setActive(true); }
    void TearDown() override { QAccessible::setActive(false); }
};

} // namespace

TEST_F(AccessibilityUi, aScreenReaderOpensAFolderPlaysASongAndOpensThePlayer) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    LibraryScreenState* library = views_test::library(app);
    ASSERT_FALSE(library->folderOpen());

    // The folder card answers "press" as it answers a click.
    ASSERT_TRUE(press(app.window, QStringLiteral("Studio, ")));
    ASSERT_TRUE(spinUntil([&] { return library->folderOpen(); }));
    EXPECT_EQ(library->openFolderName(), QStringLiteral("Studio"));

    // So does a song row: the folder's songs play from that row, once.
    ASSERT_TRUE(press(app.window, QStringLiteral("Blue Hour")));
    ASSERT_TRUE(spinUntil([&] { return currentTitle() == QStringLiteral("Blue Hour"); }));
    EXPECT_EQ(PlayerService::instance().audioHandler()->songQueue().size(), 3);
    // Titles sort the long one first, so Blue Hour is the second row.
    EXPECT_EQ(PlayerService::instance().audioHandler()->currentIndex(), 1);

    // The row's heart toggles the favorite.
    QQuickItem* row = app.shown(QStringLiteral("songRow_1"));
    ASSERT_NE(row, nullptr);
    QQuickItem* heartItem = test_util::findItem(row, QStringLiteral("songTileHeart"));
    ASSERT_NE(heartItem, nullptr);
    QAccessibleInterface* heart = QAccessible::queryAccessibleInterface(heartItem);
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->text(QAccessible::Name), tr("tooltip_favorite"));
    ASSERT_TRUE(hasAction(heart, QAccessibleActionInterface::pressAction()));
    heart->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(spinUntil([&] { return heartItem->property("favorite").toBool(); }));

    // The mini player's song opens the player screen; the player's transport answers too.
    ASSERT_TRUE(press(app.window, tr("now_playing")));
    ASSERT_TRUE(waitForPlayer(app));
    ASSERT_TRUE(press(app.window, tr("tooltip_pause")));
    EXPECT_TRUE(spinUntil([&] { return !PlayerService::instance().player()->playing(); }));
    ASSERT_TRUE(press(app.window, tr("action_close")));
    EXPECT_TRUE(waitForMainOnTop(app));

    // Tabs and the navigation bar.
    ASSERT_TRUE(press(app.window, tr("tab_albums")));
    EXPECT_TRUE(spinUntil([&] { return library->currentTab() == 1; }));
    ASSERT_TRUE(press(app.window, tr("tab_radio")));
    QQuickItem* home = app.shown(QStringLiteral("homeScreen"));
    EXPECT_TRUE(spinUntil(
        [&] { return home->property("homeState").value<QObject*>()->property("currentTab").toInt() == 1; }));
    ASSERT_TRUE(press(app.window, tr("nav_studio_fx")));
    EXPECT_TRUE(spinUntil([&] {
        return app.shown(QStringLiteral("mainNavigation"))->property("selectedSection").toInt() == 1;
    }));
}

// Every control a screen reader can act on has a name, and in Urdu none of them is English.
TEST_F(AccessibilityUi, everyControlIsNamedInTheUsersLanguage) {
    RunningApp app(options(QStringLiteral("ur")));
    ASSERT_TRUE(ready(app));
    library(app)->openFolder(QStringLiteral("Studio"));
    ASSERT_TRUE(playSomething(app));
    QQuickItem* search = app.shown(QStringLiteral("librarySearchField"));
    ASSERT_NE(search, nullptr);
    search->forceActiveFocus();
    QTest::keyClick(app.window, Qt::Key_B);
    ASSERT_TRUE(spinUntil([&] { return app.shown(QStringLiteral("librarySearchClear")) != nullptr; }));

    const QSet<QString> english = englishTexts();
    auto checkAll = [&](const char* where) {
        int controls = 0;
        walk(QAccessible::queryAccessibleInterface(app.window), [&](QAccessibleInterface* iface) {
            // Scroll bars are named by the list they scroll.
            const bool control = iface->role() != QAccessible::ScrollBar &&
                                 (hasAction(iface, QAccessibleActionInterface::pressAction()) ||
                                  hasAction(iface, QAccessibleActionInterface::increaseAction()) ||
                                  iface->role() == QAccessible::EditableText);
            if (!control)
                return;
            ++controls;
            const QString name = iface->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty()) << where << ": role " << iface->role();
            EXPECT_FALSE(english.contains(name)) << where << ": " << name.toStdString();
        });
        EXPECT_GT(controls, 10) << where;
    };
    checkAll("library folder");
    // The song rows' add-to-playlist buttons read the translation.
    const QString add = tr("add_to_playlist");
    EXPECT_NE(add, QStringLiteral("Add to playlist"));
    EXPECT_NE(pressable(app.window, add), nullptr);
    EXPECT_NE(pressable(app.window, tr("tooltip_clear_search")), nullptr);

    app.shown(QStringLiteral("miniPlayerInfo"))->forceActiveFocus();
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(waitForPlayer(app));
    checkAll("player screen");
}

// Every slider tells a screen reader its real range and value (not 0 to 0): the playback position, the
// volume boost and the custom equalizer's bands.
TEST_F(AccessibilityUi, slidersReportTheirRangeAndValue) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    ASSERT_TRUE(playSomething(app));
    app.shown(QStringLiteral("miniPlayerInfo"))->forceActiveFocus();
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(waitForPlayer(app));
    QQuickItem* position = app.shown(QStringLiteral("progressSlider"));
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(spinUntil([&] { return position->property("to").toDouble() > 0; }));

    // The sliders shown, by name, each checked against the control itself.
    auto check = [&](const char* where) {
        QMap<QString, QAccessibleValueInterface*> found;
        walk(QAccessible::queryAccessibleInterface(app.window), [&](QAccessibleInterface* iface) {
            if (iface->role() != QAccessible::Slider)
                return;
            const QString name = iface->text(QAccessible::Name);
            QAccessibleValueInterface* value = iface->valueInterface();
            EXPECT_NE(value, nullptr) << where << ": " << name.toStdString();
            if (!value)
                return;
            found.insert(name, value);
            const QObject* control = iface->object();
            EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), control->property("from").toDouble())
                << where << ": " << name.toStdString();
            EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), control->property("to").toDouble())
                << where << ": " << name.toStdString();
            EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), control->property("value").toDouble())
                << where << ": " << name.toStdString();
        });
        return found;
    };

    auto onPlayer = check("player screen");
    ASSERT_TRUE(onPlayer.contains(tr("playback_position")));
    // A minute-long song, in milliseconds.
    EXPECT_NEAR(onPlayer[tr("playback_position")]->maximumValue().toDouble(), 60000, 1000);

    ASSERT_TRUE(app.click(QStringLiteral("effectsButton")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("audioFxSheet")));
    auto onSheet = check("effects sheet");
    ASSERT_TRUE(onSheet.contains(tr("volume_boost")));
    EXPECT_DOUBLE_EQ(onSheet[tr("volume_boost")]->minimumValue().toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(onSheet[tr("volume_boost")]->maximumValue().toDouble(), 2.0);

    ASSERT_TRUE(app.click(QStringLiteral("customEqButton")));
    ASSERT_TRUE(spinUntil([&] { return app.shown(QStringLiteral("bandSlider_4")) != nullptr; }));
    int bands = 0;
    for (auto* value : check("custom equalizer")) {
        if (value->maximumValue().toDouble() == 15) {
            EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), -15);
            ++bands;
        }
    }
    EXPECT_EQ(bands, 5);
}
