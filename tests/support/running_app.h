// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// RunningApp: the whole app started as a user starts it, driven from a UI test.
//
//   RunningApp app;                         fresh preferences and services, the real start-up steps
//   RunningApp app({.arguments = {file}});  the same with a command line (and .seed to pre-fill the store)
//   RunningApp app({.music = {"A/x.wav"}})  the same over a private home whose Music folder holds those
//                                           songs (tones), and .language to start in another language
//   app.waitForMain()                       the splash has handed over and the navigation is still
//
//   app.item("name")                        the first item with that objectName (hidden ones too)
//   app.shown("name")                       the same among visible items only
//   app.state<LibraryScreenState>("libraryScreen", "libraryState")
//                                           the C++ state object a screen's view holds
//   app.text("name"), app.shows("name")     an item's text, whether it is there and visible
//
//   app.openSection("studio")               a click on the navigation button "nav_studio"
//   app.openTab("radio")                    a click on the home tab "tab_radio", then the page's slide
//   app.click("name") / app.click(item)     a left click at the centre of a visible item once it has come
//                                           to rest inside the window; waits up to five seconds for it to
//                                           appear and fails the test if it does not
//   app.clickIn("row", "button")            the same on the named child of a visible item
//   app.waitShown("name")                   the visible item once it is there (null after ten seconds)
//   app.popupOpened("name"), popupGone      a popup of that name has finished opening / none is showing
//   app.drag(from, to)                      a press, a move in small steps and a release
//   app.press(Qt::Key_Escape [, modifiers]) a key press on the window
//   app.waitFor([&] { return … ; })         events run until the condition holds (twenty seconds at most)
//
//   app.section(), app.routeDepth(), app.routesIdle()   where the navigation is
//   app.screenshot("file.png")              a picture once everything has settled, into the artifacts folder
//   app.grab("file.png")                    a picture of the window as it is now
//
// haptics counts the feedback the app asked for. Every wait answers a bool: wrap it in ASSERT_TRUE.

#include "app/startup.h"
#include "platform/platform.h"
#include "support/music_home.h"

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class RunningApp {
public:
    struct Options {
        /// The command line after the program name.
        QStringList arguments;
        /// Fills the fresh preferences store before start-up reads it.
        std::function<void(PreferencesStore&)> seed;
        /// Songs, relative to the Music folder of a private home that becomes HOME while the app runs;
        /// each is a tone of toneLength. Empty: HOME stays as it is.
        QStringList music;
        std::chrono::milliseconds toneLength{20000};
        /// The language chosen before start-up ("ur" …); empty keeps the first-run choice.
        QString language;
    };

    RunningApp() : RunningApp(Options{}) {}
    explicit RunningApp(Options options);
    ~RunningApp();
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    /// Waits for the splash to hand over and for the cross-fade to end.
    bool waitForMain() const;

    QQuickItem* item(const QString& name) const;
    QQuickItem* shown(const QString& name) const;
    /// The state object held in property @p property of the item named @p screen; null when either is
    /// missing.
    template <typename T> T* state(const QString& screen, const char* property) const {
        QQuickItem* view = item(screen);
        return view ? qobject_cast<T*>(view->property(property).template value<QObject*>()) : nullptr;
    }
    QString text(const QString& name) const;
    bool shows(const QString& name) const;

    bool openSection(const QString& name) const { return click(QStringLiteral("nav_") + name); }
    /// Clicks the home tab "tab_<name>" and waits until its page has slid fully into view.
    bool openTab(const QString& name) const;
    bool click(const QString& name) const;
    void click(QQuickItem* target) const;
    bool clickIn(const QString& parentName, const QString& childName) const;
    QQuickItem* waitShown(const QString& name) const;
    bool popupOpened(const QString& name) const;
    bool popupGone(const QString& name) const;
    void drag(QPointF from, QPointF to) const;
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    /// The index of the section the main navigation shows.
    int section() const;
    int routeDepth() const;
    /// Whether no page is being pushed or popped right now.
    bool routesSettled() const;
    /// Waits until no page is being pushed or popped.
    bool routesIdle() const;

    void screenshot(const char* file) const;
    void grab(const QString& file) const;

    /// The centre of @p target in window coordinates.
    static QPointF centre(QQuickItem* target);
    /// The bounds of @p target in window coordinates.
    static QRectF sceneRect(QQuickItem* target);

    /// The private home when the options asked for music, else null.
    std::unique_ptr<MusicHome> music;
    std::unique_ptr<Startup> startup;
    QQuickWindow* window = nullptr;
    DesktopHaptics* haptics = nullptr;

private:
    bool _restoreLanguage = false;
};
