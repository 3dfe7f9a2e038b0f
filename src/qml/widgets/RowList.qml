import QtQuick
import QtQuick.Controls
import Tembro

// A list of rows the keyboard walks: Tab enters it with the ring on the first row, Up and Down move
// the ring, and Enter or Space activates the row under it. The rows take no focus of their own.
ListView {
    id: list
    signal activated(int index)

    clip: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    highlightMoveDuration: 0
    Accessible.role: Accessible.List
    ScrollBar.vertical: ScrollBar {}
    // Space is this list's key, not the app's play/pause shortcut.
    readonly property bool takesSpace: true
    Keys.onReturnPressed: if (currentIndex >= 0) activated(currentIndex)
    Keys.onEnterPressed: if (currentIndex >= 0) activated(currentIndex)
    Keys.onSpacePressed: if (currentIndex >= 0) activated(currentIndex)
    // Arriving by Tab after the rows changed, the ring starts on the first one.
    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
    // The keyboard's place in the list.
    highlight: Rectangle {
        radius: 12
        color: "transparent"
        border.width: list.activeFocus ? 1.5 : 0
        border.color: UiTheme.primary
        z: 2
    }
}
