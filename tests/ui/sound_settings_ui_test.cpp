// SPDX-License-Identifier: GPL-3.0-or-later
// The sound group of the settings page in the running app: ReplayGain's mode, pre-amp and limiter from
// the keyboard (and measuring songs without gain tags), stored and applied to the engine; its controls inside
// the window in Urdu too.
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/audio_handler.h"
#include "services/loudness_service.h"
#include "services/player_service.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// Scrolls the settings list until @p target is wholly in view.
void scrollTo(RunningApp& app, QQuickItem* target) {
    QQuickItem* list = app.item(QStringLiteral("settingsList"));
    auto* content = list->property("contentItem").value<QQuickItem*>();
    const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
    const qreal most = std::max(0.0, list->property("contentHeight").toReal() - list->height());
    list->setProperty("contentY", std::clamp(y - list->height() / 3, 0.0, most));
    app.waitFor([&] {
        const QRectF r = RunningApp::sceneRect(target);
        return r.bottom() <= app.window->height() && r.top() >= 0;
    });
}

/// Whether @p item lies inside the window and inside the settings list's viewport.
bool insideWindow(RunningApp& app, QQuickItem* item) {
    const QRectF r = RunningApp::sceneRect(item);
    const QRectF list = RunningApp::sceneRect(app.item(QStringLiteral("settingsList")));
    return r.width() > 0 && r.height() > 0 &&
           QRectF(0, 0, app.window->width(), app.window->height()).contains(r) && list.contains(r);
}

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(QAccessible::Name) : QString();
}

/// Runs the sound group through by keyboard in @p language (one app per process: the player service
/// is process-wide).
void soundGroupByKeyboard(const QString& language) {
    {
        RunningApp::Options options;
        options.language = language;
        RunningApp app(options);
        ASSERT_TRUE(app.waitForMain());
        ASSERT_TRUE(app.openSection(QStringLiteral("settings")));
        QQuickItem* combo = app.waitShown(QStringLiteral("replayGainCombo"));
        QQuickItem* slider = app.item(QStringLiteral("replayGainPreampSlider"));
        QQuickItem* limiter = app.item(QStringLiteral("replayGainLimiterSwitch"));
        QQuickItem* crossfade = app.item(QStringLiteral("crossfadeSlider"));
        QQuickItem* measure = app.item(QStringLiteral("replayGainMeasureSwitch"));
        ASSERT_TRUE(combo && slider && limiter && crossfade && measure);
        // The card is taller than a small window: each control is brought into view as a user scrolls.
        for (QQuickItem* control : {combo, slider, limiter, crossfade, measure}) {
            scrollTo(app, control);
            EXPECT_TRUE(app.waitFor([&] { return insideWindow(app, control); }))
                << control->objectName().toStdString();
            EXPECT_FALSE(accessibleName(control).isEmpty()) << control->objectName().toStdString();
        }
        // Off at first: the pre-amp and the limiter wait for a mode.
        EXPECT_EQ(combo->property("currentIndex").toInt(), 0);
        EXPECT_FALSE(slider->isEnabled());
        KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
        ASSERT_NE(handler, nullptr);

        // Down three times: track, album, automatic.
        combo->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i)
            app.press(Qt::Key_Down);
        ASSERT_TRUE(app.waitFor([&] { return combo->property("currentIndex").toInt() == 3; }));
        PreferencesStore& prefs = Platform::instance().preferences();
        EXPECT_EQ(prefs.getInt(pref_keys::replayGainMode), 3);
        EXPECT_NE(handler->player().replayGainMode(), ReplayGainMode::off);
        EXPECT_EQ(combo->property("displayText").toString(), qtTrId("replaygain_auto"));
        EXPECT_TRUE(slider->isEnabled());

        // Two steps up on the slider: +1 dB (towards the reading direction's end: left in Urdu).
        slider->forceActiveFocus(Qt::TabFocusReason);
        const Qt::Key up = slider->property("mirrored").toBool() ? Qt::Key_Left : Qt::Key_Right;
        EXPECT_EQ(slider->property("mirrored").toBool(), language == QStringLiteral("ur"));
        app.press(up);
        app.press(up);
        ASSERT_TRUE(app.waitFor([&] { return prefs.getDouble(pref_keys::replayGainPreamp) == 1.0; }));
        // Space turns the limiter off.
        limiter->forceActiveFocus(Qt::TabFocusReason);
        EXPECT_TRUE(limiter->property("checked").toBool());
        app.press(Qt::Key_Space);
        ASSERT_TRUE(app.waitFor([&] { return prefs.getBool(pref_keys::replayGainLimiter) == false; }));
        EXPECT_FALSE(limiter->property("checked").toBool());
        // The crossfade, off at first, three steps on: 3 s, for the songs that follow.
        EXPECT_EQ(app.text(QStringLiteral("crossfadeValue")), qtTrId("crossfade_off"));
        crossfade->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i)
            app.press(up);
        ASSERT_TRUE(app.waitFor([&] { return handler->player().crossfade() == std::chrono::seconds(3); }));
        EXPECT_EQ(prefs.getInt(pref_keys::crossfadeSeconds), 3);
        EXPECT_NE(app.text(QStringLiteral("crossfadeValue")), qtTrId("crossfade_off"));
        // Measuring songs without gain tags: off at first, Space turns it on.
        measure->forceActiveFocus(Qt::TabFocusReason);
        EXPECT_FALSE(measure->property("checked").toBool());
        EXPECT_EQ(accessibleName(measure), qtTrId("replaygain_measure"));
        app.press(Qt::Key_Space);
        ASSERT_TRUE(app.waitFor([&] { return prefs.getBool(pref_keys::replayGainMeasure) == true; }));
        EXPECT_TRUE(LoudnessService::instance().enabled());
        app.screenshot(language == QStringLiteral("ur") ? "settings_sound_urdu.png"
                                                        : "settings_sound_en.png");
        // The screen reader's press turns it off again.
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(measure);
        ASSERT_TRUE(a11y && a11y->actionInterface());
        a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_TRUE(app.waitFor([&] { return prefs.getBool(pref_keys::replayGainMeasure) == false; }));
        EXPECT_FALSE(measure->property("checked").toBool());
        // Back to off, by keyboard.
        combo->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i)
            app.press(Qt::Key_Up);
        ASSERT_TRUE(app.waitFor([&] { return handler->player().replayGainMode() == ReplayGainMode::off; }));
        EXPECT_EQ(prefs.getInt(pref_keys::replayGainMode), 0);
    }
}

} // namespace

TEST(SoundSettingsUi, replayGainIsChosenByKeyboardStoredAndApplied) {
    soundGroupByKeyboard(QStringLiteral("en"));
}

TEST(SoundSettingsUi, theSoundGroupWorksInUrduRightToLeft) {
    soundGroupByKeyboard(QStringLiteral("ur"));
}
