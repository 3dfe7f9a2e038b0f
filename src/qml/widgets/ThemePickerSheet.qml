import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The theme sheet: all nineteen themes in two columns, the current one marked. A tile picks its theme
// at once and closes the sheet. Arrow keys move between tiles; Enter or Space picks.
BottomSheet {
    id: sheet
    objectName: "themePickerSheet"
    maxHeight: parent ? parent.height * 0.7 : 600

    // Called with the chosen theme's name.
    signal chosen(string name)

    // The fixed order of the catalogue.
    readonly property var themes: ["stars", "galaxy", "aurora", "sakura", "ocean", "autumn", "bubbles", "ember",
        "emeraldMatrix", "midnightNeon", "sunsetVibe", "royalAmethyst", "cyberpunkGrid", "frostGlass",
        "solarFlare", "deepOcean", "volcano", "eclipse", "darkRed"]

    onOpened: focusTile(Math.max(0, themes.indexOf(ThemeController.currentName)))

    function focusTile(index) {
        const tile = tiles.itemAt(Math.max(0, Math.min(themes.length - 1, index)))
        if (tile)
            tile.forceActiveFocus(Qt.TabFocusReason)
    }

    RowLayout {
        width: parent.width
        Label {
            textFormat: Text.PlainText
            objectName: "themeSheetTitle"
            Layout.fillWidth: true
            text: qsTrId("choose_theme_world")
            color: UiTheme.text
            font.pixelSize: 19
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignLeft
        }
        ToolButton {
            id: closeButton
            objectName: "themeSheetClose"
            focusPolicy: Qt.StrongFocus
            icon.source: "qrc:/assets/icons/close.svg"
            icon.color: UiTheme.text
            Accessible.name: qsTrId("action_close")
            Accessible.onPressAction: sheet.close()
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("action_close")
            onClicked: sheet.close()
            FocusRing { shown: closeButton.visualFocus }
        }
    }

    GridLayout {
        width: parent.width
        columns: 2
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            id: tiles
            model: sheet.themes
            delegate: Pressable {
                id: tile
                required property string modelData
                required property int index
                readonly property bool current: modelData === ThemeController.currentName
                objectName: "themeTile_" + modelData
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(52, width / 2.6)
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                checkable: false
                leftPadding: 14
                rightPadding: 14
                Accessible.role: Accessible.RadioButton
                Accessible.checkable: true
                Accessible.checked: current
                Accessible.name: current ? I18n.format(qsTrId("theme_selected"), { theme: modelData }) : modelData
                Keys.onLeftPressed: sheet.focusTile(index + (UiTheme.mirrored ? 1 : -1))
                Keys.onRightPressed: sheet.focusTile(index + (UiTheme.mirrored ? -1 : 1))
                Keys.onUpPressed: sheet.focusTile(index - 2)
                Keys.onDownPressed: sheet.focusTile(index + 2)
                onClicked: pick()

                function pick() {
                    sheet.chosen(modelData)
                    sheet.close()
                }

                background: Rectangle {
                    radius: 14
                    color: tile.current ? UiTheme.withAlpha(UiTheme.primary, 0.28)
                                        : tile.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.1)
                                                       : UiTheme.withAlpha(UiTheme.text, 0.05)
                    border.width: tile.current ? 2.5 : 1
                    border.color: tile.current ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
                    Behavior on color { ColorAnimation { duration: 200 } }
                    Behavior on border.width { NumberAnimation { duration: 200 } }
                    FocusRing { shown: tile.visualFocus }
                }
                contentItem: RowLayout {
                    spacing: 8
                    AppIcon {
                        iconName: "palette"
                        iconSize: 20
                        color: tile.current ? UiTheme.primary : UiTheme.subtitle
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: tile.modelData
                        color: UiTheme.text
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: tile.current ? Font.Bold : Font.Normal
                        horizontalAlignment: Text.AlignLeft
                    }
                    AppIcon {
                        objectName: "themeTileCheck"
                        visible: tile.current
                        iconName: "check"
                        iconSize: 18
                        color: UiTheme.primary
                    }
                }
            }
        }
    }
}
