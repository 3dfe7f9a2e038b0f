import QtQuick

// Stands in for a screen that is not built in yet.
Item {
    objectName: "emptyPage"
}
