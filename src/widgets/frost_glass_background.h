// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// Five frost cracks that fade in and out; no randomness.
class FrostPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `FrostGlassBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition frostGlassBackground();
