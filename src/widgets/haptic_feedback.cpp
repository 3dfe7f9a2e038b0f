// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/haptic_feedback.h"

#include "platform/platform.h"

// Forwards haptic requests from QML to the platform's haptics, keeping no state of its own.
void HapticFeedback::lightImpact() {
    Platform::instance().haptics().lightImpact();
}

void HapticFeedback::selectionClick() {
    Platform::instance().haptics().selectionClick();
}
