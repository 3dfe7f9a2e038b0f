import QtQuick
import QtQuick.Controls
import Tembro

// The queue actions of a song, an album or a playlist: play next, add to queue.
Menu {
    id: menu
    // One song value, a list of them, or a song list model.
    property var songs

    modal: true
    MenuItem {
        objectName: "menuPlayNext"
        text: qsTrId("play_next")
        Accessible.name: text
        Accessible.onPressAction: triggered()
        onTriggered: PlayQueue.playNext(menu.songs)
    }
    MenuItem {
        objectName: "menuAddToQueue"
        text: qsTrId("add_to_queue")
        Accessible.name: text
        Accessible.onPressAction: triggered()
        onTriggered: PlayQueue.addToQueue(menu.songs)
    }
}
