// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// Drifting, twinkling stars.
class StarsPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `StarsBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition starsBackground();
