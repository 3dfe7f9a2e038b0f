pragma Singleton
import QtQuick
import Tembro

// Pushed pages (the player, an album, a playlist …) go onto the app's route stack through here, so a
// view deep inside the main navigation need not know where the stack lives.
QtObject {
    // Set by the app root once its stack exists.
    property var stack: null

    // Space presses the button that has the keyboard's focus (Tab reaches every control); anywhere
    // else it plays and pauses. Buttons are told apart by a property only they have; other items that
    // act on Space (a list's current row) say so with "takesSpace".
    function spaceIsFree(focusItem) {
        return !focusItem || !(focusItem.hasOwnProperty("autoRepeat") || focusItem.takesSpace === true)
    }

    function push(source, properties) {
        if (!stack)
            return null
        return stack.push(source, properties || {})
    }

    function pop() {
        if (stack && stack.depth > 1)
            stack.pop()
    }

    // Pages that want the back gesture first (a library folder that is open, say) register a
    // function here; it answers true when it handled the gesture. BackNavigation keeps the order.
    function addBackHandler(handler) {
        BackNavigation.addHandler(handler)
    }

    function removeBackHandler(handler) {
        BackNavigation.removeHandler(handler)
    }

    // The system back. Answers false when nothing took it.
    function back() {
        const front = stack && stack.currentItem ? stack.currentItem.objectName : "mainNavigation"
        const outcome = BackNavigation.back(stack ? stack.depth : 0, front)
        if (outcome === BackNavigation.ClosePage)
            stack.pop()
        return outcome !== BackNavigation.NotTaken
    }
}
