import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tembro

// The app root: turns the current theme and language into the window's look, and hosts the routes.
ApplicationWindow {
    id: app
    objectName: "korvanePlayerApp"
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: "Tembro Player"
    color: UiTheme.background

    // Set once the splash has handed over to the main navigation.
    readonly property bool mainShown: routes.currentItem !== null && routes.currentItem.objectName === "mainNavigation"
    readonly property Item routeStack: routes

    locale: Qt.locale(AppUi.languageCode)
    font.family: UiTheme.fontFamily

    Material.theme: Material.Dark
    Material.primary: UiTheme.primary
    Material.accent: UiTheme.primary
    Material.background: UiTheme.background
    Material.foreground: UiTheme.text

    // Right-to-left languages mirror the whole layout.
    LayoutMirroring.enabled: UiTheme.mirrored
    LayoutMirroring.childrenInherit: true

    // Every route sits on the theme's background, centred, at most 1280 px wide.
    Rectangle {
        anchors.fill: parent
        color: UiTheme.background

        StackView {
            id: routes
            objectName: "routes"
            width: Math.min(parent.width, 1280)
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
            clip: width < parent.width
            Component.onCompleted: AppRoutes.stack = routes
            // Made from a component, so the stack destroys the splash once it has handed over: an object
            // given as the first item would outlive its page, its endless glow still animating unseen.
            initialItem: splashPage

            replaceEnter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.InOutQuad }
            }
            replaceExit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 500; easing.type: Easing.InOutQuad }
            }
        }
    }

    // The system back. Answers false when nothing took it.
    function back() {
        const front = routes.currentItem ? routes.currentItem.objectName : "mainNavigation"
        const outcome = BackNavigation.back(routes.depth, front)
        if (outcome === BackNavigation.ClosePage)
            routes.pop()
        return outcome !== BackNavigation.NotTaken
    }

    // Back: Escape, Alt+Left, the Back key and the mouse's back button.
    Shortcut {
        sequences: ["Esc", "Alt+Left", "Back"]
        context: Qt.WindowShortcut
        onActivated: app.back()
    }
    // The desktop's shortcuts (the overlay lists them). Ctrl+arrows reach a focused text field first:
    // there they move the cursor by words, as everywhere else.
    Shortcut {
        objectName: "quitShortcut"
        sequence: "Ctrl+Q"
        context: Qt.WindowShortcut
        onActivated: AppShortcuts.quit()
    }
    Shortcut {
        sequence: "Ctrl+O"
        context: Qt.WindowShortcut
        onActivated: AppShortcuts.openFiles()
    }
    Shortcut {
        sequence: "Ctrl+L"
        context: Qt.WindowShortcut
        onActivated: AppShortcuts.addFolder()
    }
    Shortcut {
        sequence: "Ctrl+Right"
        context: Qt.WindowShortcut
        onActivated: AppShortcuts.next()
    }
    Shortcut {
        sequence: "Ctrl+Left"
        context: Qt.WindowShortcut
        onActivated: AppShortcuts.previous()
    }
    Shortcut {
        sequence: "Ctrl+Up"
        context: Qt.WindowShortcut
        onActivated: AppShortcuts.changeVolume(1)
    }
    Shortcut {
        sequence: "Ctrl+Down"
        context: Qt.WindowShortcut
        onActivated: AppShortcuts.changeVolume(-1)
    }
    Shortcut {
        sequence: "F11"
        context: Qt.WindowShortcut
        onActivated: app.visibility = app.visibility === Window.FullScreen ? Window.Windowed : Window.FullScreen
    }
    Shortcut {
        sequences: ["F1", "Ctrl+?"]
        context: Qt.WindowShortcut
        onActivated: shortcutsOverlay.opened ? shortcutsOverlay.close() : shortcutsOverlay.open()
    }
    ShortcutsOverlay {
        id: shortcutsOverlay
    }

    MouseArea {
        anchors.fill: parent
        z: 100
        acceptedButtons: Qt.BackButton
        onClicked: app.back()
    }

    // Audio files, folders and playlist files dropped on the window open as "Open with" opens them.
    DropArea {
        id: dropArea
        objectName: "openDropArea"
        anchors.fill: parent
        z: 95
        keys: ["text/uri-list"]
        onEntered: drag => { drag.accepted = OpenRequests.canOpen(drag.urls) }
        onDropped: drop => {
            if (!OpenRequests.canOpen(drop.urls))
                return
            drop.acceptProposedAction()
            OpenRequests.openUrls(drop.urls)
        }
        Rectangle {
            objectName: "dropHint"
            anchors.fill: parent
            anchors.margins: 12
            visible: dropArea.containsDrag
            radius: 22
            color: UiTheme.withAlpha(UiTheme.background, 0.82)
            border.width: 2
            border.color: UiTheme.primary
            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTrId("drop_to_open")
                color: UiTheme.text
                font.pixelSize: 20
                font.weight: Font.Bold
            }
        }
    }

    // Messages raised anywhere (SnackBarService) show here, above every popup. The page on top says how
    // much of the window's bottom its transport controls (mini player, navigation, player buttons) need.
    SnackBarHost {
        z: 90
        bottomOffset: {
            const page = routes.currentItem
            return page && page.snackBarClearance !== undefined ? Math.max(24, page.snackBarClearance) : 24
        }
    }

    Component {
        id: splashPage
        SplashScreen {
            onHandover: routes.replace(null, mainNavigation)
        }
    }

    Component {
        id: mainNavigation
        MainNavigationWrapper {}
    }
}
