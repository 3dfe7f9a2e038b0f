// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// Which Qt Quick renderer the player runs on. Without a GPU the OpenGL path rasterises every pixel
/// of every frame in software (llvmpipe), while Qt Quick's own software renderer blits the scene and
/// repaints only what changed: on such a machine the software renderer is the cheap one by far.
namespace renderer_choice {

/// What the decision is made from.
struct Inputs {
    QString setting;      ///< the "renderer" setting: auto, software or accelerated
    QString quickBackend; ///< QT_QUICK_BACKEND as set in the environment (empty when unset)
    QString glRenderer;   ///< GL_RENDERER of a throwaway context; empty when none could be made
    bool hasRenderNode;   ///< a GPU render node (/dev/dri/renderD*) exists
};

struct Decision {
    enum class Kind {
        software,    ///< Qt Quick's software renderer
        accelerated, ///< Qt's default hardware path (OpenGL through its RHI)
        environment  ///< QT_QUICK_BACKEND is set: Qt follows it and we change nothing
    };
    Kind kind = Kind::accelerated;
    QString reason;
    /// "software", "accelerated" or the environment's backend name.
    QString name;
};

/// True for the GL_RENDERER strings of Mesa's software rasterisers (llvmpipe, softpipe, swrast).
bool isSoftwareRasteriser(const QString& glRenderer);

/// The choice for @p in: QT_QUICK_BACKEND first, then an explicit setting, then the machine (no render
/// node, a software rasteriser or no GL context at all → software). Pure: no probing here.
Decision decide(const Inputs& in);

/// Whether the machine has a GPU render node.
bool hasRenderNode();
/// GL_RENDERER of a throwaway offscreen OpenGL context; empty when none can be made.
QString probeGlRenderer();

/// Reads the setting and the environment, probes the machine only when the answer depends on it, sets
/// Qt Quick's renderer before any window exists and logs the choice in one line ("Renderer: ").
Decision apply();

} // namespace renderer_choice
