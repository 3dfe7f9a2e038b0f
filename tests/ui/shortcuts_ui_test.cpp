// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's keyboard shortcuts in the running app, and the overlay that lists them in the user's
// language.
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "support/fake_file_picker.h"
#include "support/fake_launchers.h"
#include "support/running_app.h"
#include "support/test_util.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::run;

namespace {

// Presses keys in a running app and checks what they reach. The first test puts counting fakes on
// Platform for the file picker and the window closer, starts a two-song queue, then goes through
// the shortcuts in an order where later tracks and counts build on earlier ones. The second opens
// the overlay once for each language and key and reads its rows through the visual tree. Effects
// that may arrive later are polled with waitFor, while the volume is read straight after the
// press.
bool insideWindow(RunningApp& app, QQuickItem* item) {
    const QRectF r = RunningApp::sceneRect(item);
    return r.width() > 0 && QRectF(0, 0, app.window->width(), app.window->height()).contains(r);
}

/// The texts of the items named @p name under @p root, through the visual tree (list delegates have no
/// QObject parent).
QStringList textsUnder(QQuickItem* root, const QString& name) {
    QStringList out;
    // The root's own name is not tested. A match is listed before its descendants, and the search
    // goes on below it, so a nested item of the same name is listed too.
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            out << child->property("text").toString();
        out << textsUnder(child, name);
    }
    return out;
}

bool playingAt(int index) {
    KorvaneAudioHandler* h = PlayerService::instance().audioHandler();
    // The index alone would also match a queue that stands at that song without playing. A null
    // handler counts as not playing, so this can be polled.
    return h && h->currentIndex() == index && PlayerService::instance().playing();
}

} // namespace

TEST(ShortcutsUi, theDesktopsShortcutsDriveThePlayer) {
    RunningApp app({.music = {QStringLiteral("A One.wav"), QStringLiteral("B Two.wav")}});
    ASSERT_TRUE(app.waitForMain());
    auto picker = std::make_unique<FakeFilePicker>();
    // The plain pointer is taken before the move empties the unique_ptr. It stays valid until the
    // reset at the end of the test.
    FakeFilePicker* picks = picker.get();
    Platform::instance().filePickerImpl = std::move(picker);
    auto closer = std::make_unique<FakeWindowCloser>();
    FakeWindowCloser* closes = closer.get();
    Platform::instance().windowCloserImpl = std::move(closer);

    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    ASSERT_NE(handler, nullptr);
    const QString music = app.music->home + QStringLiteral("/Music/");
    ASSERT_NO_THROW(run(PlayerService::instance().playQueue(
        {Song{.id = 1, .title = QStringLiteral("A One"), .data = music + QStringLiteral("A One.wav")},
         Song{.id = 2, .title = QStringLiteral("B Two"), .data = music + QStringLiteral("B Two.wav")}},
        0)));
    ASSERT_TRUE(app.waitFor([] { return playingAt(0); }));

    app.press(Qt::Key_Right, Qt::ControlModifier);
    // The step back must start from index 1, so the test waits for the second song before it
    // presses Left.
    ASSERT_TRUE(app.waitFor([] { return playingAt(1); }));
    app.press(Qt::Key_Left, Qt::ControlModifier);
    ASSERT_TRUE(app.waitFor([] { return playingAt(0); }));

    handler->setVolume(1.0);
    app.press(Qt::Key_Down, Qt::ControlModifier);
    // One press takes off 0.05. Of the two Up presses that follow, the first brings 0.95 back to
    // 1.0 and the second would give 1.05 without a cap.
    EXPECT_DOUBLE_EQ(handler->volume(), 0.95);
    app.press(Qt::Key_Up, Qt::ControlModifier);
    app.press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(handler->volume(), 1.0) << "the keys never boost above full volume";

    app.press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(app.waitFor([&] { return picks->calls == 1; }));
    EXPECT_TRUE(picks->lastAllowMultiple);
    app.press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(app.waitFor([&] { return picks->calls == 2; }));

    app.press(Qt::Key_F11);
    ASSERT_TRUE(app.waitFor([&] { return app.window->visibility() == QWindow::FullScreen; }));
    app.press(Qt::Key_F11);
    ASSERT_TRUE(app.waitFor([&] { return app.window->visibility() != QWindow::FullScreen; }));

    app.press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(app.waitFor([&] { return closes->requests == 1; }));
    EXPECT_FALSE(PlayerService::instance().playing()) << "paused first, so the position is kept";

    // Platform outlives this test, so the fakes are taken out of it here. From this point picks
    // and closes must not be used.
    Platform::instance().windowCloserImpl.reset();
    Platform::instance().filePickerImpl.reset();
}

TEST(ShortcutsUi, theOverlayListsThemInTheUsersLanguage) {
    for (const char* language : {"en", "ur"}) {
        SCOPED_TRACE(language);
        RunningApp app({.language = QString::fromLatin1(language)});
        ASSERT_TRUE(app.waitForMain());
        const int depth = app.routeDepth();
        // Wrapping the modifiers in KeyboardModifiers gives both pairs one type, which the braced
        // list needs to compile.
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_F1, Qt::KeyboardModifiers()},
              std::pair{Qt::Key_Question, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
            app.press(key, modifiers);
            ASSERT_TRUE(app.popupOpened(QStringLiteral("shortcutsOverlay")));
            QQuickItem* title = app.shown(QStringLiteral("shortcutsTitle"));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->property("text").toString(),
                      Localization::instance().tr(QStringLiteral("shortcuts_title")));
            QQuickItem* close = app.shown(QStringLiteral("shortcutsClose"));
            ASSERT_NE(close, nullptr);
            EXPECT_TRUE(app.waitFor([&] { return insideWindow(app, close); }));
            // The list is looked up again on each poll, and a null result means not shown yet.
            EXPECT_TRUE(app.waitFor([&] {
                QQuickItem* list = app.shown(QStringLiteral("shortcutsList"));
                return list && insideWindow(app, list);
            }));
            EXPECT_TRUE(close->hasActiveFocus()) << "the keyboard is in the overlay";
            // Every row shows, translated, down to the last.
            const QStringList actions =
                textsUnder(app.shown(QStringLiteral("shortcutsList")), QStringLiteral("shortcutAction"));
            // The count catches a missing row, and the two lookups below catch a row whose text is
            // not the translated one.
            EXPECT_EQ(actions.size(), 12);
            EXPECT_TRUE(actions.contains(Localization::instance().tr(QStringLiteral("shortcut_quit"))));
            EXPECT_TRUE(actions.contains(Localization::instance().tr(QStringLiteral("shortcut_next"))));
            if (key == Qt::Key_F1)
                app.screenshot(("shortcuts_overlay_" + std::string(language) + ".png").c_str());
            app.press(Qt::Key_Escape);
            ASSERT_TRUE(app.popupGone(QStringLiteral("shortcutsOverlay")));
            EXPECT_EQ(app.routeDepth(), depth) << "Escape closed the overlay and nothing else";
        }
    }
}
