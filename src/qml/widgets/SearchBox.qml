import QtQuick
import QtQuick.Controls
import Tembro

// A directory's search field: the page's icon at the reading edge, the search button at the other,
// both placed by hand because a text field's padding does not follow the layout's mirroring. Enter in
// the field and the button both ask for a search of the text.
TextField {
    id: field
    property alias iconName: pageIcon.iconName
    property alias buttonObjectName: searchButton.objectName
    signal searchRequested(string term)

    onAccepted: searchRequested(text)
    placeholderTextColor: UiTheme.subtitle
    color: UiTheme.text
    selectByMouse: true
    inputMethodHints: Qt.ImhNoPredictiveText
    leftPadding: UiTheme.mirrored ? 48 : 44
    rightPadding: UiTheme.mirrored ? 44 : 48
    font.pixelSize: 15
    Accessible.name: placeholderText
    background: Rectangle {
        implicitHeight: 48
        radius: 14
        color: UiTheme.withAlpha(UiTheme.card, 0.5)
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.5)
    }
    AppIcon {
        id: pageIcon
        x: UiTheme.mirrored ? parent.width - width - 14 : 14
        anchors.verticalCenter: parent.verticalCenter
        iconSize: 20
        color: UiTheme.subtitle
    }
    ToolButton {
        id: searchButton
        x: UiTheme.mirrored ? 4 : parent.width - width - 4
        anchors.verticalCenter: parent.verticalCenter
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: qsTrId("action_search")
        Accessible.onPressAction: clicked()
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("action_search")
        contentItem: Item {
            implicitWidth: 22
            implicitHeight: 22
            AppIcon { anchors.centerIn: parent; iconName: "search"; iconSize: 22; color: UiTheme.primary }
        }
        background: Rectangle {
            radius: 12
            color: searchButton.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.12) : "transparent"
            border.width: searchButton.visualFocus ? 1 : 0
            border.color: UiTheme.primary
        }
        onClicked: field.searchRequested(field.text)
    }
}
