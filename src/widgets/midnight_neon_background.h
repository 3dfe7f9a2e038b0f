// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// Six neon ribbons that sway to and fro (the controller runs forwards and back).
class MidnightNeonPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `MidnightNeonBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition midnightNeonBackground();
