import QtQuick
import QtQuick.Controls
import Tembro

// The main navigation's bar: three items spread evenly; the selected one shows its label on a pill.
FrostedPanel {
    id: bar
    objectName: "navigationBar"
    property var sections: []
    property int selectedIndex: 0
    signal itemClicked(int index)

    height: 64
    radius: 28
    blurRadius: 15
    tint: UiTheme.withAlpha(UiTheme.card, 0.85)
    borderColor: UiTheme.cardBorder
    borderWidth: 1.2
    shadowColor: "#59000000"
    shadowOffsetY: 10
    shadowBlur: 18

    // Items share the width evenly, except that the selected one takes the room its label needs when a
    // third is too narrow (small windows, long labels); the others keep at least room for their icon.
    property real selectedNeed: 0
    readonly property real innerWidth: width - 16
    readonly property real evenWidth: innerWidth / Math.max(1, sections.length)
    readonly property real selectedWidth: Math.min(Math.max(evenWidth, selectedNeed),
                                                   innerWidth - (sections.length - 1) * 56)
    readonly property real otherWidth: (innerWidth - selectedWidth) / Math.max(1, sections.length - 1)

    Row {
        anchors.fill: parent
        anchors.margins: 8
        Repeater {
            model: bar.sections
            delegate: AbstractButton {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === bar.selectedIndex
                objectName: "nav_" + modelData.name
                // Not animated: the bar follows window resizes at once; the pill animates the selection.
                width: selected ? bar.selectedWidth : bar.otherWidth
                TextMetrics {
                    id: labelMetrics
                    font: label.font
                    text: label.text
                }
                readonly property real need: 22 + 8 + labelMetrics.advanceWidth + 32 + 8
                onNeedChanged: if (selected) bar.selectedNeed = need
                onSelectedChanged: if (selected) bar.selectedNeed = need
                height: parent.height
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                Accessible.name: qsTrId(item.modelData.labelKey)
                Accessible.onPressAction: bar.itemClicked(index)
                onClicked: bar.itemClicked(index)

                contentItem: Item {
                    Rectangle {
                        id: pill
                        objectName: "navPill"
                        anchors.centerIn: parent
                        height: 44
                        width: row.implicitWidth + 32
                        radius: 20
                        // Hover lights the pill, the selected one a little more.
                        color: item.selected ? UiTheme.withAlpha(UiTheme.primary, item.hovered ? 0.3 : 0.2)
                                             : (item.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent")
                        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                        Behavior on color { ColorAnimation { duration: 200 } }

                        FocusRing { shown: item.visualFocus; radius: 22; inset: -2 }

                        Row {
                            id: row
                            anchors.centerIn: parent
                            spacing: item.selected ? 8 : 0
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                iconName: item.modelData.icon
                                iconSize: 22
                                color: item.selected ? UiTheme.primary : (item.hovered ? UiTheme.text : UiTheme.subtitle)
                                Behavior on color { ColorAnimation { duration: 200 } }
                            }
                            Label {
                                id: label
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.verticalCenterOffset: UiTheme.inkShift(label)
                                text: qsTrId(item.modelData.labelKey)
                                visible: item.selected
                                font.pointSize: 13
                                font.bold: true
                                color: UiTheme.text
                                elide: Text.ElideRight
                                width: Math.min(implicitWidth, item.width - 70)
                            }
                        }
                    }
                }
                background: Item {}
            }
        }
    }
}
