import QtQuick
import QtQuick.Controls
import Tembro

// The lyrics sheet: the shared bottom sheet, three quarters of the window tall, with a transparent
// surround. It is made when opened and discarded when closed, so reopening loads the lyrics again.
BottomSheet {
    id: sheet
    objectName: "lyricsSheet"

    property var song

    maxHeight: parent ? Math.round(parent.height * 0.75) : 600
    maxWidth: 720
    cornerRadius: 28
    contentPadding: 12
    Overlay.modal: Rectangle { color: "transparent" }

    onClosed: destroy()

    LyricsSheetContent {
        id: sheetContent
        width: parent ? parent.width : 0
        // Exactly the room the sheet gives at its full height: the lines scroll, never the sheet.
        implicitHeight: sheet.maxHeight - 16 - 2 * sheet.contentPadding
        song: sheet.song
        onCloseRequested: sheet.close()
    }
}
