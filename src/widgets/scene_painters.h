// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/scene_painter.h"

// The painters of the nineteen animated backgrounds, one per scene; the table of scenes in
// animated_background.cpp says which scene uses which, with its period, boost speed and base layer.

/// Drifting, twinkling stars.
class StarsPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// A two-armed spiral around a bright core.
class GalaxyPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Three glowing curtains; it does not react to the boosted flag.
class AuroraPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Falling cherry petals.
class SakuraPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Four slow swells.
class OceanPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// A warm evening with falling leaves; it does not react to the boosted flag.
class AutumnPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Outlined bubbles rising and swaying.
class BubblesPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Rising embers.
class EmberPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Falling code streaks.
class MatrixPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Six neon ribbons that sway to and fro (the controller runs forwards and back).
class MidnightNeonPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// A sun over a dusk sky with rising sparks.
class SunsetPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Pulsing sparkles on a fixed lattice; no randomness.
class AmethystPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Horizontal scan lines in the lower half; no randomness.
class CyberpunkPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// Five frost cracks that fade in and out; no randomness.
class FrostPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// A hot sky with arcs and rising sparks; it does not react to the boosted flag.
class SolarPainter final : public ScenePainter {
public:
    bool hasStill() const override { return true; }

protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
    /// The hot sky's glow.
    void paintStill(QPainter& painter, double w, double h) const override;
};

/// Deep water with three currents and rising bubbles.
class AbyssPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// A glowing lava ridge with rising sparks; it does not react to the boosted flag.
class VolcanoPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// A black moon with a corona over a drifting star field.
class EclipsePainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};

/// A pulsing red glow with rising embers.
class DarkRedPainter final : public ScenePainter {
protected:
    void paint(QPainter& painter, double w, double h, double p, bool boosted) const override;
};
