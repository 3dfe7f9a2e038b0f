import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The keyboard shortcuts of the window, listed (F1 or Ctrl+? opens it; Escape, a click outside and
// its button close it). The key names stay as printed on keyboards; what they do is translated.
Dialog {
    id: overlay
    objectName: "shortcutsOverlay"

    // [keys, translation key of what they do], in the order a user looks for them.
    readonly property var entries: [
        ["Space", "shortcut_play_pause"],
        ["Ctrl+→", "shortcut_next"],
        ["Ctrl+←", "shortcut_previous"],
        ["Ctrl+↑", "shortcut_volume_up"],
        ["Ctrl+↓", "shortcut_volume_down"],
        ["Ctrl+O", "shortcut_open_files"],
        ["Ctrl+L", "shortcut_add_folder"],
        ["Ctrl+1 … Ctrl+3", "shortcut_sections"],
        ["Esc, Alt+←", "shortcut_back"],
        ["F11", "shortcut_full_screen"],
        ["F1, Ctrl+?", "shortcut_help"],
        ["Ctrl+Q", "shortcut_quit"]
    ]

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width - 48, 520) : 520
    height: parent ? Math.min(implicitHeight, parent.height - 48) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 22
    title: qsTrId("shortcuts_title")

    Overlay.modal: Rectangle { color: "#80000000" }
    onOpened: closeButton.forceActiveFocus(Qt.TabFocusReason)

    background: Rectangle {
        radius: 20
        color: UiTheme.card
        border.width: 1
        border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
    }

    header: Label {
        textFormat: Text.PlainText
        objectName: "shortcutsTitle"
        text: overlay.title
        leftPadding: overlay.padding
        rightPadding: overlay.padding
        topPadding: overlay.padding
        horizontalAlignment: Text.AlignLeft
        font.pixelSize: 19
        font.weight: Font.Bold
        color: UiTheme.text
    }

    contentItem: ListView {
        objectName: "shortcutsList"
        implicitHeight: contentHeight
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: overlay.entries
        ScrollBar.vertical: ScrollBar {}
        delegate: RowLayout {
            required property var modelData
            width: ListView.view.width
            height: Math.max(34, action.implicitHeight + 10)
            spacing: 16
            Label {
                textFormat: Text.PlainText
                objectName: "shortcutKeys"
                Layout.preferredWidth: 150
                // Key names read left to right in every language.
                LayoutMirroring.enabled: false
                horizontalAlignment: UiTheme.mirrored ? Text.AlignRight : Text.AlignLeft
                text: modelData[0]
                color: UiTheme.primary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Label {
                id: action
                textFormat: Text.PlainText
                objectName: "shortcutAction"
                Layout.fillWidth: true
                text: qsTrId(modelData[1])
                wrapMode: Text.Wrap
                lineHeight: UiTheme.lineHeight
                horizontalAlignment: Text.AlignLeft
                color: UiTheme.text
                font.pixelSize: 14
            }
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        DialogButton {
            id: closeButton
            objectName: "shortcutsClose"
            Layout.rightMargin: overlay.padding
            Layout.leftMargin: overlay.padding
            Layout.bottomMargin: overlay.padding
            text: qsTrId("action_close")
            onClicked: overlay.close()
        }
    }
}
