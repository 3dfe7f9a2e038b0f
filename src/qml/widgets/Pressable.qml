import QtQuick
import QtQuick.Controls
import Tembro

// The base of the app's own pressables (rows, cells, text buttons): a button to assistive tools,
// whose press action clicks it. Enter reaches a focused one as Space through the window's key
// filter, so neither key needs a handler here.
AbstractButton {
    Accessible.role: Accessible.Button
    Accessible.onPressAction: clicked()
}
