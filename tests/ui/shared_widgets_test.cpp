// SPDX-License-Identifier: GPL-3.0-or-later
// The snack bar, the bottom sheet and the confirmation dialog that every screen shares.
#include "app/button_keys.h"
#include "platform/platform.h"
#include "support/fresh_state.h"
#include "support/popup_bounds.h"
#include "support/quick_items.h"
#include "support/test_util.h"
#include "widgets/snack_bar_service.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(TembroPlugin)

using test_util::spinUntil;

namespace {

const char* kHost = R"(
import QtQuick
import QtQuick.Controls
import Tembro
ApplicationWindow {
    id: win
    width: 480; height: 640; visible: true
    property var answers: []
    property int sheetCloses: 0
    Button { objectName: "behind"; x: 10; y: 10; text: "behind" }
    SnackBarHost {}
    BottomSheet {
        id: sheet
        objectName: "sheet"
        onClosed: win.sheetCloses++
        Label { width: parent.width; text: "Sheet" }
        Button { objectName: "sheetButton"; text: "One" }
        Repeater {
            objectName: "sheetRows"
            model: 0
            delegate: Label { width: parent.width; height: 60; text: "Row " + index }
        }
    }
    ConfirmDialog {
        id: confirm
        objectName: "confirm"
        title: "Delete?"
        text: "It goes."
        confirmText: "Delete"
        destructive: true
        onAnswered: confirmed => win.answers = win.answers.concat([confirmed])
    }
    TextPromptDialog {
        id: prompt
        objectName: "prompt"
        title: "Name"
        onAnswered: text => win.answers = win.answers.concat([text])
    }
    // Hangs below the window's bottom edge: the test driver's popup check must catch it.
    Popup { objectName: "stray"; x: 10; y: win.height - 20; width: 100; height: 80 }
}
)";

class SharedWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_util::freshState();
        SnackBarService::instance().setDurationMs(SnackBarService::kDefaultDurationMs);
    }
    void TearDown() override { SnackBarService::instance().clear(); }

    QQuickWindow* load() {
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->loadData(QByteArray(kHost));
        if (engine->rootObjects().isEmpty())
            return nullptr;
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        // Enter presses the focused button through the app window's key filter, as in the app.
        ButtonKeys::install(window);
        window->requestActivate();
        return window;
    }
    QObject* object(const char* name) { return window->findChild<QObject*>(QString::fromLatin1(name)); }
    QQuickItem* item(const char* name) {
        return test_util::findItem(window->contentItem(), QString::fromLatin1(name), true)
                   ?: test_util::findItem(window->contentItem()->parentItem(), QString::fromLatin1(name),
                                          true);
    }
    void click(QPointF scenePoint) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
    }
    void clickItem(QQuickItem* target) {
        click(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }
    QVariantList answers() { return window->property("answers").toList(); }
    bool openPopup(QObject* popup) {
        QMetaObject::invokeMethod(popup, "open");
        return spinUntil([&] { return popup->property("opened").toBool(); });
    }
    bool closedPopup(QObject* popup) {
        return spinUntil([&] { return !popup->property("visible").toBool(); });
    }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

} // namespace

// One message at a time in the order asked; repeats are not queued twice; each ends on its clock or
// when dismissed; a held message stays.
TEST_F(SharedWidgetsTest, snackBarShowsOneMessageAtATimeInOrder) {
    SnackBarService& bar = SnackBarService::instance();
    bar.setDurationMs(60000);
    QSignalSpy changes(&bar, &SnackBarService::currentChanged);
    bar.show(QStringLiteral("   "));
    EXPECT_FALSE(bar.active()) << "blank texts are ignored";
    bar.show(QStringLiteral("First"));
    bar.show(QStringLiteral("First"));
    bar.show(QStringLiteral("Second"), SnackBarService::Error);
    bar.show(QStringLiteral("Second"), SnackBarService::Error);
    bar.show(QStringLiteral("Third"), SnackBarService::Success);
    EXPECT_EQ(bar.text(), QStringLiteral("First"));
    EXPECT_EQ(bar.waiting(), 2);
    bar.dismiss();
    EXPECT_EQ(bar.text(), QStringLiteral("Second"));
    EXPECT_EQ(bar.tone(), int(SnackBarService::Error));
    bar.dismiss();
    EXPECT_EQ(bar.tone(), int(SnackBarService::Success));
    bar.dismiss();
    EXPECT_FALSE(bar.active());
    EXPECT_TRUE(bar.text().isEmpty());

    // A burst keeps only the newest few waiting.
    for (int i = 0; i < 20; ++i)
        bar.show(QStringLiteral("Failure %1").arg(i), SnackBarService::Error);
    EXPECT_EQ(bar.text(), QStringLiteral("Failure 0"));
    EXPECT_EQ(bar.waiting(), SnackBarService::kMaxWaiting);
    bar.dismiss();
    EXPECT_EQ(bar.text(), QStringLiteral("Failure %1").arg(20 - SnackBarService::kMaxWaiting));
    bar.clear();

    // The clock ends a message and shows the next; a held one waits for the pointer to leave.
    bar.setDurationMs(50);
    bar.show(QStringLiteral("Short"));
    bar.show(QStringLiteral("Next"));
    ASSERT_TRUE(spinUntil([&] { return bar.text() == QStringLiteral("Next"); }));
    bar.hold(true);
    QSignalSpy ended(&bar, &SnackBarService::currentChanged);
    EXPECT_FALSE(ended.wait(300)) << "held";
    bar.hold(false);
    ASSERT_TRUE(spinUntil([&] { return !bar.active(); }));
}

// A message raised in C++ shows in the QML host, in its tone, and its close button ends it.
TEST_F(SharedWidgetsTest, snackBarHostShowsMessagesFromCpp) {
    ASSERT_TRUE(load());
    SnackBarService::instance().setDurationMs(60000);
    SnackBarService::instance().show(QStringLiteral("Import skipped 3 entries"), SnackBarService::Error);
    QQuickItem* text = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (text = item("snackBarText")) != nullptr; }));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Import skipped 3 entries"));
    QQuickItem* bar = item("snackBar");
    ASSERT_TRUE(spinUntil([&] { return object("snackBarPopup")->property("opened").toBool(); }));
    EXPECT_EQ(bar->property("color").value<QColor>(), QColor(QStringLiteral("#B3261E")));
    EXPECT_LE(bar->mapToScene(QPointF(0, bar->height())).y(), window->height());
    // Closed, it fades out with its words: the bar never shows empty.
    QObject* popup = object("snackBarPopup");
    int emptyWhileShown = 0;
    const auto emptyAndShown = [&] {
        return popup->property("visible").toBool() && text->property("text").toString().isEmpty();
    };
    clickItem(item("snackBarClose"));
    EXPECT_FALSE(SnackBarService::instance().active());
    ASSERT_TRUE(spinUntil([&] {
        emptyWhileShown += emptyAndShown() ? 1 : 0;
        return !popup->property("visible").toBool();
    }));
    EXPECT_EQ(emptyWhileShown, 0);
}

// The sheet closes on Escape and on a click outside it, never grows beyond its maximum height, and
// takes the keyboard focus so Tab moves through its controls.
TEST_F(SharedWidgetsTest, bottomSheetClosesOnEscapeAndOutsideClickAndKeepsItsMaximumHeight) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QObject* sheet = object("sheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(openPopup(sheet));
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* b = item("sheetButton");
        return b && b->hasActiveFocus();
    }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(closedPopup(sheet));
    EXPECT_EQ(window->property("sheetCloses").toInt(), 1);

    // Many rows: the sheet stops at its maximum height and scrolls.
    object("sheetRows")->setProperty("model", 40);
    ASSERT_TRUE(openPopup(sheet));
    const qreal maxHeight = sheet->property("maxHeight").toReal();
    EXPECT_LE(sheet->property("height").toReal(), maxHeight);
    EXPECT_TRUE(sheet->property("scrolls").toBool());
    // The top of the window is outside the sheet: a click there closes it, and reaches nothing behind.
    click(QPointF(20, 20));
    ASSERT_TRUE(closedPopup(sheet));
    EXPECT_EQ(window->property("sheetCloses").toInt(), 2);
}

// Only the confirming button answers true; Escape, a click outside, the cancel button and Enter on
// the focused cancel button all answer false.
TEST_F(SharedWidgetsTest, confirmDialogAnswersTrueOnlyFromItsConfirmingButton) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QObject* confirm = object("confirm");
    ASSERT_TRUE(confirm);

    ASSERT_TRUE(openPopup(confirm));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(closedPopup(confirm));

    ASSERT_TRUE(openPopup(confirm));
    click(QPointF(5, window->height() - 5));
    ASSERT_TRUE(closedPopup(confirm));

    ASSERT_TRUE(openPopup(confirm));
    QTest::keyClick(window, Qt::Key_Return); // the cancel button has the focus
    ASSERT_TRUE(closedPopup(confirm));

    ASSERT_TRUE(openPopup(confirm));
    clickItem(item("confirmDialogConfirm"));
    ASSERT_TRUE(closedPopup(confirm));

    ASSERT_TRUE(openPopup(confirm));
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(closedPopup(confirm));

    ASSERT_TRUE(spinUntil([&] { return answers().size() == 5; }));
    EXPECT_EQ(answers(), (QVariantList{false, false, false, true, true}));
}

// The name prompt answers the typed text from its button or Enter, and nothing when dismissed.
TEST_F(SharedWidgetsTest, textPromptAnswersTheTextOnlyWhenConfirmed) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QObject* prompt = object("prompt");
    ASSERT_TRUE(openPopup(prompt));
    for (QChar c : QStringLiteral("  Road trip "))
        QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(closedPopup(prompt));
    ASSERT_TRUE(openPopup(prompt));
    for (QChar c : QStringLiteral("Gone"))
        QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(closedPopup(prompt));
    ASSERT_TRUE(spinUntil([&] { return answers().size() == 2; }));
    EXPECT_EQ(answers()[0].toString(), QStringLiteral("  Road trip "));
    EXPECT_TRUE(answers()[1].isNull());
}

// The sheet rests on the window's bottom edge wherever it is opened: at every window size, on every
// opening, and when its content or the window changes height while it is open.
TEST_F(SharedWidgetsTest, bottomSheetRestsOnTheWindowsBottomEdge) {
    ASSERT_TRUE(load());
    QObject* sheet = object("sheet");
    QObject* rows = object("sheetRows");
    auto resting = [&] {
        return spinUntil(
            [&] {
                const qreal top = sheet->property("y").toReal();
                return top >= 0 &&
                       std::abs(top + sheet->property("height").toReal() - window->height()) < 0.5;
            },
            std::chrono::seconds(2));
    };
    for (const QSize size : {QSize(480, 640), QSize(360, 560), QSize(1100, 760)}) {
        window->resize(size);
        ASSERT_TRUE(spinUntil([&] { return window->size() == size; }));
        rows->setProperty("model", 0);
        for (int opening = 1; opening <= 2; ++opening) {
            ASSERT_TRUE(openPopup(sheet));
            EXPECT_TRUE(resting()) << size.width() << "x" << size.height() << ", opening " << opening;
            // Content that arrives while the sheet is open (a list loaded, an error shown).
            rows->setProperty("model", 2 + opening);
            EXPECT_TRUE(resting()) << size.width() << "x" << size.height() << ", grown on opening "
                                   << opening;
            QTest::keyClick(window, Qt::Key_Escape);
            ASSERT_TRUE(closedPopup(sheet));
        }
    }
    ASSERT_TRUE(openPopup(sheet));
    window->resize(600, 900);
    EXPECT_TRUE(resting()) << "after the window grew";
}

namespace {
QQuickWindow* strayWindow = nullptr;
}

// The driver's check fails a test whose popup settles beyond the window's edge, and only then.
TEST_F(SharedWidgetsTest, popupCheckFailsAPopupOutsideTheWindow) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(openPopup(object("sheet")));
    popup_bounds::expectInside(window); // inside: no failure
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(closedPopup(object("sheet")));
    QObject* stray = object("stray");
    QMetaObject::invokeMethod(stray, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return stray->property("opened").toBool(); }));
    strayWindow = window;
    EXPECT_NONFATAL_FAILURE(popup_bounds::expectInside(strayWindow),
                            "popup stray settled outside the window");
    strayWindow = nullptr;
    QMetaObject::invokeMethod(stray, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stray->property("visible").toBool(); }));
}

// A message raised while a dialog or a sheet is open stands above it and its dim backdrop, and its close
// button still answers.
TEST_F(SharedWidgetsTest, snackBarStandsAboveDialogsAndSheets) {
    ASSERT_TRUE(load());
    SnackBarService::instance().setDurationMs(60000);
    for (const char* name : {"confirm", "sheet"}) {
        QObject* popup = object(name);
        ASSERT_TRUE(openPopup(popup)) << name;
        SnackBarService::instance().show(QStringLiteral("Invalid email or password"), SnackBarService::Error);
        QQuickItem* bar = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            bar = item("snackBar");
            QObject* host = object("snackBarPopup");
            return bar && host && host->property("opened").toBool();
        })) << name;
        // The topmost thing at the bar's centre is the bar's own popup, not a dimmer nor the dialog.
        QQuickItem* overlay = bar->parentItem() ? bar->parentItem()->parentItem() : nullptr;
        ASSERT_NE(overlay, nullptr);
        const QPointF centre =
            overlay->mapFromScene(bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)));
        EXPECT_EQ(overlay->childAt(centre.x(), centre.y()), bar->parentItem()) << name;
        clickItem(item("snackBarClose"));
        EXPECT_FALSE(SnackBarService::instance().active()) << name;
        EXPECT_TRUE(popup->property("visible").toBool()) << name << " stays open";
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(closedPopup(popup)) << name;
    }
}
