import QtQuick

// The floating mini player: takes no space while nothing is queued.
Item {
    objectName: "floatingMiniPlayer"
    implicitHeight: 0
    height: implicitHeight
}
