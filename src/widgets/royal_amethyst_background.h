// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// Pulsing sparkles on a fixed lattice; no randomness.
class AmethystPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `RoyalAmethystBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition royalAmethystBackground();
