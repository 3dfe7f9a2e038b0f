import QtQuick
import QtQuick.Controls
import Tembro

// A heart that shows and toggles whether a song is a favorite, and follows changes made anywhere in
// the app. Colours default to the dark look; the app binds them to the current theme.
Pressable {
    id: root

    // A Song value or an object with the song's JSON keys.
    property var song
    property real size: 24
    property color favoriteColor: "#FF4D6D"
    property color subtitleColor: "#A3A7B7"
    property color hoverColor: Qt.rgba(1, 1, 1, 0.08)

    readonly property bool favorite: heartState.favorite

    FavoriteHeartState {
        id: heartState
        song: root.song
    }

    implicitWidth: size + 16
    implicitHeight: size + 16
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    enabled: heartState.hasSong
    checkable: false
    checked: heartState.favorite

    Accessible.role: Accessible.CheckBox
    Accessible.name: qsTrId("tooltip_favorite")
    Accessible.checked: heartState.favorite
    Accessible.onToggleAction: heartState.toggle()

    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: qsTrId("tooltip_favorite")

    onClicked: heartState.toggle()

    background: Rectangle {
        radius: width / 2
        color: root.hovered || root.visualFocus ? root.hoverColor : "transparent"
    }

    FocusRing { shown: root.visualFocus; radius: width / 2; inset: 0 }

    contentItem: Item {
        WidgetIcon {
            id: heart
            objectName: "heartIcon"
            anchors.centerIn: parent
            name: "heart"
            size: root.size
            filled: heartState.favorite
            color: heartState.favorite ? root.favoriteColor : root.subtitleColor
            Behavior on color { ColorAnimation { duration: 150 } }
        }
    }

    // A small pop when the heart fills.
    SequentialAnimation {
        id: pop
        NumberAnimation { target: heart; property: "scale"; to: 1.25; duration: 90; easing.type: Easing.OutQuad }
        NumberAnimation { target: heart; property: "scale"; to: 1.0; duration: 140; easing.type: Easing.OutBack }
    }
    Connections {
        target: heartState
        function onFavoriteChanged() { if (heartState.favorite) pop.restart() }
    }
}
