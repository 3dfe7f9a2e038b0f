// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/renderer_choice.h"

#include "platform/app_settings.h"
#include "platform/debug_log.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace renderer_choice {

// Chooses between Qt Quick's software and accelerated rendering and sets the choice on
// QQuickWindow. apply() gathers the setting, the environment and what the machine offers, decide()
// turns them into a decision with its reason, and apply() then carries it out and logs it.
// decide() works from its inputs alone, so it can be run without a GPU. apply() has to come before
// the first QQuickWindow, because Qt fixes the graphics API by then.
bool isSoftwareRasteriser(const QString& glRenderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

// The first match wins: the environment variable, then an explicit setting, then the checks of the
// machine.
Decision decide(const Inputs& in) {
    using Kind = Decision::Kind;
    if (!in.quickBackend.isEmpty()) {
        const bool software = in.quickBackend == QLatin1String("software") ||
                              in.quickBackend == QLatin1String("softwarecontext");
        return {Kind::environment, QStringLiteral("QT_QUICK_BACKEND=") + in.quickBackend,
                software ? QStringLiteral("software") : in.quickBackend};
    }
    const QString setting = in.setting.trimmed().toLower();
    if (setting == QLatin1String("software"))
        return {Kind::software, QStringLiteral("setting renderer=software"), QStringLiteral("software")};
    if (setting == QLatin1String("accelerated"))
        return {Kind::accelerated, QStringLiteral("setting renderer=accelerated"),
                QStringLiteral("accelerated")};
    // A setting of "fast" is reported and then handled as auto, for example "unknown setting
    // renderer=fast, auto: no GPU render node".
    const QString prefix =
        setting.isEmpty() || setting == QLatin1String("auto")
            ? QStringLiteral("auto: ")
            : QStringLiteral("unknown setting renderer=") + in.setting + QStringLiteral(", auto: ");
    if (!in.hasRenderNode)
        return {Kind::software, prefix + QStringLiteral("no GPU render node"), QStringLiteral("software")};
    if (in.glRenderer.isEmpty())
        return {Kind::software, prefix + QStringLiteral("no OpenGL context"), QStringLiteral("software")};
    if (isSoftwareRasteriser(in.glRenderer))
        return {Kind::software, prefix + QStringLiteral("software OpenGL driver ") + in.glRenderer,
                QStringLiteral("software")};
    return {Kind::accelerated, prefix + QStringLiteral("OpenGL driver ") + in.glRenderer,
            QStringLiteral("accelerated")};
}

bool hasRenderNode() {
    // QDir counts device nodes such as renderD128 as system entries, not as files, so without this
    // filter the list would be empty.
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

QString probeGlRenderer() {
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    // The surface takes the format the context really got, since the two must be compatible for
    // makeCurrent.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, because the text belongs to the driver.
    const QString renderer = text ? QString::fromUtf8(text) : QString();
    context.doneCurrent();
    return renderer;
}

Decision apply() {
    Inputs in;
    in.setting = AppSettings::instance().value(QStringLiteral("renderer"));
    in.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
    in.hasRenderNode = hasRenderNode();
    // The probe costs a driver load: only where the setting leaves the choice to the machine.
    const QString setting = in.setting.trimmed().toLower();
    // A skipped probe leaves glRenderer empty, yet never reads as "no OpenGL context": in each of
    // these cases decide() returns before it looks at that field.
    if (in.quickBackend.isEmpty() && in.hasRenderNode && setting != QLatin1String("software") &&
        setting != QLatin1String("accelerated"))
        in.glRenderer = probeGlRenderer();
    const Decision d = decide(in);
    switch (d.kind) {
    case Decision::Kind::software:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        break;
    case Decision::Kind::accelerated:
        // An empty name undoes an earlier choice of this process and leaves Qt its default.
        QQuickWindow::setSceneGraphBackend(QString());
        break;
    // Qt reads QT_QUICK_BACKEND itself, so setting anything here could override the user's choice.
    case Decision::Kind::environment:
        break;
    }
    debugLog(QStringLiteral("Renderer: ") + d.name + QStringLiteral(" (") + d.reason + QStringLiteral(")"));
    return d;
}

} // namespace renderer_choice
