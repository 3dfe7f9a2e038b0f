import QtQuick
import QtQuick.Controls

// The app's slider. Qt's accessibility bridge reads a value control's range from "minimumValue" and
// "maximumValue", which Slider names "from" and "to": without these a screen reader hears 0 to 0.
Slider {
    readonly property real minimumValue: from
    readonly property real maximumValue: to
}
