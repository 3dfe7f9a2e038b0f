// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// A black moon with a corona over a drifting star field.
class EclipsePainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `EclipseBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition eclipseBackground();
