import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The TVs and speakers of the local network, for casting the station or episode playing. Opening the
// sheet looks for them; the list follows devices that come and go while it is open. A row casts to
// its device and closes the sheet. Up and Down move between rows; Enter or Space picks.
BottomSheet {
    id: sheet
    objectName: "castSheet"
    maxHeight: parent ? parent.height * 0.7 : 600

    // Called with the chosen renderer's id.
    signal chosen(string udn)

    readonly property var renderers: RendererCastService.renderers

    onOpened: {
        RendererCastService.sheetOpened()
        closeButton.forceActiveFocus(Qt.TabFocusReason)
    }
    onClosed: RendererCastService.sheetClosed()

    function focusRow(index) {
        const row = rows.itemAt(Math.max(0, Math.min(renderers.length - 1, index)))
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
    }

    RowLayout {
        width: parent.width
        Label {
            textFormat: Text.PlainText
            objectName: "castSheetTitle"
            Layout.fillWidth: true
            text: qsTrId("cast_sheet_title")
            color: UiTheme.text
            font.pixelSize: 19
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
        }
        ToolButton {
            id: closeButton
            objectName: "castSheetClose"
            focusPolicy: Qt.StrongFocus
            icon.source: "qrc:/assets/icons/close.svg"
            icon.color: UiTheme.text
            Accessible.name: qsTrId("action_close")
            Accessible.onPressAction: sheet.close()
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("action_close")
            Keys.onDownPressed: sheet.focusRow(0)
            onClicked: sheet.close()
            FocusRing { shown: closeButton.visualFocus }
        }
    }

    RowLayout {
        objectName: "castSearching"
        width: parent.width
        visible: RendererCastService.searching
        spacing: 12
        BusyIndicator {
            running: parent.visible
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
        }
        Label {
            textFormat: Text.PlainText
            objectName: "castSearchingText"
            Layout.fillWidth: true
            text: qsTrId("cast_searching")
            color: UiTheme.subtitle
            font.pixelSize: 14
            horizontalAlignment: Text.AlignLeft
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "castNothingFound"
        width: parent.width
        visible: RendererCastService.nothingFound
        text: qsTrId("cast_nothing_found")
        color: UiTheme.subtitle
        font.pixelSize: 14
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignLeft
        topPadding: 8
        bottomPadding: 8
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        Repeater {
            id: rows
            model: sheet.renderers
            delegate: Pressable {
                id: row
                required property var modelData
                required property int index
                readonly property bool current: modelData.current
                objectName: "castDevice_" + index
                Layout.fillWidth: true
                Layout.preferredHeight: 60
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                leftPadding: 14
                rightPadding: 14
                Accessible.name: I18n.format(qsTrId("cast_device_row"), { device: modelData.name })
                Keys.onUpPressed: index === 0 ? closeButton.forceActiveFocus(Qt.TabFocusReason) : sheet.focusRow(index - 1)
                Keys.onDownPressed: sheet.focusRow(index + 1)
                onClicked: {
                    // Casting changes the list (the current mark), which remakes this row: the last step.
                    const udn = modelData.udn
                    const owner = sheet
                    owner.close()
                    owner.chosen(udn)
                }
                background: Rectangle {
                    radius: 14
                    color: row.current ? UiTheme.withAlpha(UiTheme.primary, 0.22)
                                       : row.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.1)
                                                     : UiTheme.withAlpha(UiTheme.text, 0.05)
                    border.width: row.current ? 2 : 1
                    border.color: row.current ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
                    FocusRing { shown: row.visualFocus }
                }
                contentItem: RowLayout {
                    spacing: 12
                    Item {
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        // The device's own icon when it gives one that loads; a speaker otherwise.
                        Image {
                            id: deviceIcon
                            objectName: "castDeviceIcon"
                            anchors.fill: parent
                            source: row.modelData.icon
                            sourceSize.width: 72
                            sourceSize.height: 72
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                        AppIcon {
                            anchors.centerIn: parent
                            visible: deviceIcon.status !== Image.Ready
                            iconName: "speaker"
                            iconSize: 28
                            color: row.current ? UiTheme.primary : UiTheme.subtitle
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            textFormat: Text.PlainText
                            objectName: "castDeviceName"
                            Layout.fillWidth: true
                            text: row.modelData.name
                            font.family: UiTheme.fontForText(text)
                            color: UiTheme.text
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "castDeviceModel"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: row.modelData.model
                            font.family: UiTheme.fontForText(text)
                            color: UiTheme.subtitle
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    AppIcon {
                        visible: row.current
                        iconName: "cast"
                        iconSize: 20
                        color: UiTheme.primary
                    }
                }
            }
        }
    }
}
