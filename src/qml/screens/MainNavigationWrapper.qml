import QtQuick
import QtQuick.Controls
import Tembro

// The three sections, kept alive together, with the bottom dock (mini player above the bar).
Item {
    id: root
    objectName: "mainNavigation"

    readonly property alias navigation: nav
    readonly property int selectedSection: nav.selectedSection
    // Room the sections leave at the bottom so that their content can scroll clear of the dock.
    readonly property real dockInset: dock.height + dock.anchors.bottomMargin + 12
    // Snack bars stand above the dock.
    readonly property real snackBarClearance: dockInset

    MainNavigationState {
        id: nav
    }

    ThemeBackground {
        id: background
        anchors.fill: parent

        Repeater {
            id: sections
            model: nav.sections
            delegate: Loader {
                required property var modelData
                required property int index
                objectName: "section_" + modelData.name
                anchors.fill: parent
                visible: index === nav.selectedSection
                // Home is part of the first frame; another section is built when it is first opened and
                // kept after that, so the first frame pays for nothing the home screen does not show.
                property bool opened: false
                active: opened || index === nav.selectedSection
                onActiveChanged: if (active) opened = true
                Component.onCompleted: if (active) opened = true
                source: modelData.name === "home" ? "qrc:/Tembro/HomeScreen.qml"
                        : (modelData.source.length > 0 ? modelData.source : "qrc:/Tembro/EmptyPage.qml")
                onLoaded: {
                    if (item.hasOwnProperty("blurSource"))
                        item.blurSource = background.scene
                    if (item.hasOwnProperty("bottomInset"))
                        item.bottomInset = Qt.binding(() => root.dockInset)
                }
            }
        }
    }

    Column {
        id: dock
        objectName: "bottomDock"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(720, root.width - 48)
        spacing: 10

        // The floating mini player inside its beat-sync glow.
        Loader {
            id: miniPlayerSlot
            objectName: "miniPlayerSlot"
            width: parent.width
            visible: item !== null && item.height > 0
            sourceComponent: BeatSyncGlow {
                objectName: "miniPlayerGlow"
                width: miniPlayerSlot.width
                height: dockMiniPlayer.height
                blurRadius: 40
                spread: 8
                radius: 28
                FloatingMiniPlayer {
                    id: dockMiniPlayer
                    width: parent.width
                    blurSource: background.scene
                }
            }
        }

        NavigationBar {
            width: parent.width
            blurSource: background.scene
            sections: nav.sections
            selectedIndex: nav.selectedSection
            onItemClicked: index => nav.select(index)
        }
    }

    // Ctrl+1 … Ctrl+3 pick a section from the keyboard.
    Repeater {
        model: nav.sections
        delegate: Item {
            required property int index
            Shortcut {
                sequence: "Ctrl+" + (index + 1)
                context: Qt.WindowShortcut
                onActivated: nav.select(index)
            }
        }
    }

    // Ctrl+F anywhere under the navigation: the library's search (an open folder's own search there).
    Shortcut {
        sequence: StandardKey.Find
        context: Qt.WindowShortcut
        enabled: root.StackView.status === StackView.Active
        onActivated: {
            nav.select(0)
            const home = sections.itemAt(0)
            if (home && home.item)
                home.item.focusLibrarySearch()
        }
    }

    // Back (the app root's keys and mouse button) returns to home from the other sections, while no
    // page is pushed over this one.
    function backToHome() {
        return root.StackView.status === StackView.Active && nav.handleBack()
    }
    Component.onCompleted: BackNavigation.addHandler(backToHome)
    Component.onDestruction: BackNavigation.removeHandler(backToHome)
}
