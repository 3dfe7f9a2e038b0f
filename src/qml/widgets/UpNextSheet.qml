import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// "Up next": the songs to come in the order they will play. A row plays on a click; it moves by its
// handle (drag) or by Ctrl+Up / Ctrl+Down, and leaves by its remove button or Delete. Opened through
// SheetLauncher.showUpNextSheet().
BottomSheet {
    id: sheet
    objectName: "upNextSheet"

    onOpened: queueList.forceActiveFocus(Qt.TabFocusReason)

    RowLayout {
        width: parent.width
        spacing: 10
        AppIcon {
            Layout.preferredWidth: iconSize
            Layout.preferredHeight: iconSize
            iconName: "queue_music"
            iconSize: 26
            color: UiTheme.primary
        }
        Label {
            textFormat: Text.PlainText
            objectName: "upNextTitle"
            Layout.fillWidth: true
            text: qsTrId("up_next")
            elide: Text.ElideRight
            font.pixelSize: 20
            font.weight: Font.Bold
            color: UiTheme.text
        }
        Pressable {
            id: clearButton
            objectName: "upNextClear"
            visible: PlayQueue.upcomingCount > 0
            text: qsTrId("queue_clear")
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: text
            leftPadding: 12
            rightPadding: 12
            topPadding: 6
            bottomPadding: 6
            onClicked: PlayQueue.clear()
            FocusRing { shown: clearButton.visualFocus; radius: 12 }
            contentItem: Label {
                textFormat: Text.PlainText
                text: clearButton.text
                color: UiTheme.primary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            background: Rectangle {
                radius: 12
                color: clearButton.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.12) : "transparent"
                border.width: 1
                border.color: UiTheme.withAlpha(UiTheme.primary, 0.6)
            }
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "upNextEmpty"
        width: parent.width
        visible: PlayQueue.upcomingCount === 0
        topPadding: 12
        bottomPadding: 12
        text: qsTrId("queue_empty")
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: UiTheme.subtitle
        font.pixelSize: 15
    }

    ListView {
        id: queueList
        objectName: "upNextList"
        width: parent.width
        height: Math.min(contentHeight, (sheet.parent ? sheet.parent.height * 0.85 : 600) - 140)
        visible: count > 0
        clip: true
        model: PlayQueue.upcoming
        activeFocusOnTab: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        ScrollBar.vertical: ScrollBar {}
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

        // Keyboard edits keep the keyboard on the song that moved, or on the row that took its place.
        function moveCurrent(by) {
            const from = currentIndex
            const to = from + by
            if (from < 0 || to < 0 || to >= count)
                return
            if (PlayQueue.move(from, to))
                currentIndex = to
        }
        function removeCurrent() {
            const at = currentIndex
            if (at < 0)
                return
            PlayQueue.remove(at)
            currentIndex = Math.min(at, count - 1)
        }
        Keys.onPressed: event => {
            if ((event.modifiers & Qt.ControlModifier) && event.key === Qt.Key_Up) {
                moveCurrent(-1)
                event.accepted = true
            } else if ((event.modifiers & Qt.ControlModifier) && event.key === Qt.Key_Down) {
                moveCurrent(1)
                event.accepted = true
            } else if (event.key === Qt.Key_Delete) {
                removeCurrent()
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                if (currentIndex >= 0)
                    PlayQueue.playAt(currentIndex)
                event.accepted = true
            }
        }

        delegate: Item {
            id: queueRow
            required property var song
            required property int index
            width: ListView.view.width
            height: tile.implicitHeight

            // The row follows the pointer while its handle is dragged; on release it lands where it was
            // let go.
            SongTile {
                id: tile
                objectName: "upNextRow_" + queueRow.index
                width: parent.width - handle.width
                x: UiTheme.mirrored ? handle.width : 0
                song: queueRow.song
                focusPolicy: Qt.NoFocus
                queueActions: false
                keyboardCurrent: queueList.activeFocus && queueRow.ListView.isCurrentItem
                focus: queueRow.ListView.isCurrentItem
                primaryColor: UiTheme.primary
                textColor: UiTheme.text
                subtitleColor: UiTheme.subtitle
                hoverColor: UiTheme.withAlpha(UiTheme.text, 0.06)
                tapAction: () => PlayQueue.playAt(queueRow.index)
                removeAction: () => PlayQueue.remove(queueRow.index)
            }
            Item {
                id: handle
                objectName: "upNextHandle_" + queueRow.index
                width: 36
                height: parent.height
                x: UiTheme.mirrored ? 0 : parent.width - width
                Accessible.ignored: true
                AppIcon {
                    anchors.centerIn: parent
                    iconName: "drag_handle"
                    iconSize: 22
                    color: UiTheme.subtitle
                }
                MouseArea {
                    id: dragArea
                    anchors.fill: parent
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    preventStealing: true
                    property real startY: 0
                    onPressed: mouse => startY = mapToItem(queueList.contentItem, mouse.x, mouse.y).y
                    onReleased: mouse => {
                        // The move rebuilds the rows, this one too: it waits until the release is over.
                        const list = queueList
                        const from = queueRow.index
                        const y = mapToItem(list.contentItem, mouse.x, mouse.y).y
                        const target = list.indexAt(10, Math.max(0, Math.min(y, list.contentHeight - 1)))
                        if (target >= 0 && target !== from)
                            Qt.callLater(() => {
                                if (PlayQueue.move(from, target))
                                    list.currentIndex = target
                            })
                    }
                }
            }
        }
    }
}
