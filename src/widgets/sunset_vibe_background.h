// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// A sun over a dusk sky with rising sparks.
class SunsetPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `SunsetVibeBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition sunsetVibeBackground();
