// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// A pulsing red glow with rising embers.
class DarkRedPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `DarkRedBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition darkRedBackground();
