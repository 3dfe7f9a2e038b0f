pragma Singleton
import QtQuick

// Opens the app's shared sheets over whatever page is showing. Each call makes a fresh sheet, which is
// destroyed once it has closed.
QtObject {
    // The bottom sheets showing now (each BottomSheet enters itself while it shows), for what has to
    // keep clear of them: the snack bar rests above their top edge.
    property var openSheets: []

    function _sheetShown(sheet) {
        if (openSheets.indexOf(sheet) < 0)
            openSheets = openSheets.concat([sheet])
    }

    function _sheetHidden(sheet) {
        if (openSheets.indexOf(sheet) >= 0)
            openSheets = openSheets.filter(s => s !== sheet)
    }

    // The add-to-playlist sheet for one song (a Song value or its JSON form); answers the sheet.
    function showAddToPlaylistSheet(song) {
        return _open("qrc:/Tembro/AddToPlaylistSheet.qml", { song: song })
    }

    // The audio FX sheet (volume boost and equalizer) over the page showing; answers the sheet.
    function showAudioFXSheet() {
        return _open("qrc:/Tembro/AudioFxSheet.qml", {})
    }

    // The queue: the songs to come, to reorder, remove or clear.
    function showUpNextSheet() {
        return _open("qrc:/Tembro/UpNextSheet.qml", {})
    }

    function _open(source, properties) {
        if (!AppRoutes.stack)
            return null
        const component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn("Sheet error: " + component.errorString())
            return null
        }
        properties.destroyOnClose = true
        const sheet = component.createObject(AppRoutes.stack, properties)
        sheet.open()
        return sheet
    }
}
