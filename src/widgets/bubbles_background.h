// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// Outlined bubbles rising and swaying.
class BubblesPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `BubblesBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition bubblesBackground();
