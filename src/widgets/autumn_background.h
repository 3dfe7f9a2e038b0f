// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/animated_background.h"

/// A warm evening with falling leaves; it does not react to the boosted flag.
class AutumnPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// `AutumnBackground`: the scene's period, boost speed, base layer and painter.
SceneDefinition autumnBackground();
