import QtQuick
import QtQuick.Controls
import Tembro

// A round "more" button that opens the queue actions (play next, add to queue) for a group of songs.
ToolButton {
    id: button
    // One song value, a list of them, or a song list model.
    property var songs
    property color iconColor: UiTheme.subtitle
    readonly property alias menu: menu
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    ToolTip.visible: hovered && !menu.visible
    ToolTip.delay: 600
    ToolTip.text: qsTrId("more_actions")
    Accessible.name: qsTrId("more_actions")
    Accessible.role: Accessible.ButtonMenu
    Accessible.onPressAction: menu.open()
    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        AppIcon { anchors.centerIn: parent; iconName: "more_vert"; iconSize: 24; color: button.iconColor }
    }
    background: Rectangle {
        radius: width / 2
        color: button.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }
    onClicked: menu.open()
    FocusRing { shown: button.visualFocus; radius: width / 2; inset: 0 }
    SongQueueMenu {
        id: menu
        objectName: button.objectName + "Menu"
        y: button.height
        x: UiTheme.mirrored ? 0 : button.width - width
        songs: button.songs
    }
}
