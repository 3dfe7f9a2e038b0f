import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The dialog in which the user chooses one of the sixteen avatar pictures. Choosing only hands the
// index to the caller (through `chooseCallback` and `avatarChosen`); storing it is the caller's business.
Popup {
    id: root
    objectName: "avatarPicker"

    property int currentIndex: 0
    // Called with the chosen index, when given.
    property var chooseCallback: null
    signal avatarChosen(int index)

    property color cardColor: "#1C1D2B"
    property color borderColor: Qt.rgba(1, 1, 1, 0.12)
    property color textColor: "#F4F5FA"
    property color primaryColor: "#7C5CFF"

    readonly property var sources: ProfileService.avatarSources

    modal: true
    focus: true
    // The style's own backdrop is a light grey that washes the page out; dark like every other dialog.
    Overlay.modal: Rectangle { color: "#80000000" }
    anchors.centerIn: Overlay.overlay
    width: Math.min(360, (parent ? parent.width : 360) - 32)
    height: Math.min(460, (parent ? parent.height : 460) - 32)
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 20
        color: root.cardColor
        border.color: root.borderColor
        border.width: 1
    }

    function choose(index) {
        HapticFeedback.selectionClick()
        if (root.chooseCallback)
            root.chooseCallback(index)
        root.avatarChosen(index)
        root.close()
    }

    component SectionLabel: RowLayout {
        property alias text: label.text
        spacing: 10
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: root.borderColor }
        Label { id: label; textFormat: Text.PlainText; color: root.textColor; opacity: 0.7; font.pixelSize: 13 }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: root.borderColor }
    }

    component AvatarCell: Pressable {
        id: cell
        property int avatarIndex: 0
        readonly property bool selected: avatarIndex === root.currentIndex
        objectName: "avatarCell" + avatarIndex
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        implicitWidth: 58
        implicitHeight: 58
        Accessible.name: I18n.format(qsTrId("avatar_number"), { number: avatarIndex + 1 })
        onClicked: root.choose(avatarIndex)

        contentItem: Item {
            // The soft glow of the chosen cell.
            Rectangle {
                anchors.centerIn: parent
                width: parent.width + 8
                height: width
                radius: width / 2
                color: root.primaryColor
                opacity: cell.selected ? 0.25 : 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
            }
            Image {
                id: portrait
                anchors.fill: parent
                anchors.margins: 3
                source: root.sources[cell.avatarIndex]
                // The portraits are round on a transparent square already.
                sourceSize: Qt.size(128, 128)
                smooth: true
                mipmap: true
            }
            Rectangle {
                objectName: "ring"
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.color: root.primaryColor
                border.width: cell.selected ? 3 : (cell.hovered || cell.visualFocus ? 1 : 0)
                opacity: cell.selected || cell.hovered || cell.visualFocus ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
                Behavior on border.width { NumberAnimation { duration: 250 } }
            }
        }
    }

    contentItem: Flickable {
        id: flick
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        ColumnLayout {
            id: content
            width: flick.width
            spacing: 10

            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                objectName: "avatarPickerTitle"
                text: qsTrId("choose_avatar")
                color: root.textColor
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            SectionLabel { objectName: "avatarBoysLabel"; Layout.fillWidth: true; text: qsTrId("avatar_boys") }
            GridLayout {
                objectName: "boysGrid"
                Layout.alignment: Qt.AlignHCenter
                columns: 4
                rowSpacing: 10
                columnSpacing: 14
                Repeater {
                    model: 8
                    AvatarCell { avatarIndex: index }
                }
            }
            SectionLabel { objectName: "avatarGirlsLabel"; Layout.fillWidth: true; text: qsTrId("avatar_girls") }
            GridLayout {
                objectName: "girlsGrid"
                Layout.alignment: Qt.AlignHCenter
                columns: 4
                rowSpacing: 10
                columnSpacing: 14
                Repeater {
                    model: 8
                    AvatarCell { avatarIndex: index + 8 }
                }
            }
            Button {
                id: closeButton
                objectName: "avatarClose"
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: 44
                text: qsTrId("action_close")
                Accessible.name: text
                onClicked: root.close()
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: closeButton.text
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 12
                    color: closeButton.down ? Qt.darker(root.primaryColor, 1.2)
                                            : closeButton.hovered ? Qt.lighter(root.primaryColor, 1.1) : root.primaryColor
                    border.width: closeButton.visualFocus ? 2 : 0
                    border.color: root.textColor
                }
            }
        }
    }
}
