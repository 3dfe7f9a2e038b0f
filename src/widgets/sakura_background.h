// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// Falling cherry petals.
class SakuraPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `SakuraBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition sakuraBackground();
