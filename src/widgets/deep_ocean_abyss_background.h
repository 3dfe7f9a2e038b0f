// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// Deep water with three currents and rising bubbles.
class AbyssPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `DeepOceanAbyssBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition deepOceanAbyssBackground();
