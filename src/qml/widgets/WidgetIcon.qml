import QtQuick
import QtQuick.Shapes

// The small line icons of the shared components, drawn in a 24-unit box so they scale cleanly.
Item {
    id: root
    // "heart", "note", "playlistAdd" or "close"
    property string name: "note"
    property color color: "white"
    property bool filled: false
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: root.size / 24
        antialiasing: true

        ShapePath {
            strokeColor: root.color
            strokeWidth: root.name === "heart" && root.filled ? -1 : 2
            fillColor: root.filled ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: {
                    switch (root.name) {
                    case "heart":
                        return "M12 20.5 C11 19.7 3.5 14.3 3.5 8.8 C3.5 6 5.6 4 8.2 4 C9.8 4 11.1 4.9 12 6.2 "
                             + "C12.9 4.9 14.2 4 15.8 4 C18.4 4 20.5 6 20.5 8.8 C20.5 14.3 13 19.7 12 20.5 Z"
                    case "playlistAdd":
                        return "M4 6 L15 6 M4 11 L15 11 M4 16 L11 16 M17 13 L17 21 M13 17 L21 17"
                    case "close":
                        return "M6 6 L18 18 M18 6 L6 18"
                    default: // a quaver
                        return "M10 17.5 L10 5 L19 3.5 L19 15.5 M10 8 L19 6.5"
                    }
                }
            }
        }
        // The note heads are filled discs.
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillColor: root.name === "note" ? root.color : "transparent"
            PathSvg { path: "M10 17.5 A2.8 2.8 0 1 1 4.4 17.5 A2.8 2.8 0 1 1 10 17.5 Z M19 15.5 A2.8 2.8 0 1 1 13.4 15.5 A2.8 2.8 0 1 1 19 15.5 Z" }
        }
    }
}
