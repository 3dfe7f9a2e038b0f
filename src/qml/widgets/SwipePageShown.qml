import QtQuick
import QtQuick.Controls
import Tembro

// Whether a page is on screen: visible, and the current page while it lies in a SwipeView (a home
// tab's page lies in its Loader there). A page shown on its own is on screen while visible.
QtObject {
    required property Item page
    readonly property bool shown: page.visible && (!page.parent || !page.parent.SwipeView || page.parent.SwipeView.isCurrentItem)
}
