// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// A two-armed spiral around a bright core.
class GalaxyPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `GalaxyBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition galaxyBackground();
