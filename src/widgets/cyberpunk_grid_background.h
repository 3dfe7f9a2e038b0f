// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// Horizontal scan lines in the lower half; no randomness.
class CyberpunkPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `CyberpunkGridBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition cyberpunkGridBackground();
