// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/renderer_choice.h"

#include <gtest/gtest.h>

namespace {

using renderer_choice::Decision;
using Kind = Decision::Kind;

// Feeds renderer_choice::decide() a setting, a QT_QUICK_BACKEND value, an OpenGL renderer string
// and a render node flag, and checks the kind and name that come back. One table drives this, and
// its three groups of rows fix the precedence. Text stays in plain C strings so that a row fits on
// a line, and becomes a QString just before the call. The second test looks inside the reason
// text, which the table only requires to be non-empty.
struct Case {
    const char* setting;
    const char* quickBackend;
    const char* glRenderer;
    bool hasRenderNode;
    Kind kind;
    const char* name;
};

TEST(RendererChoice, table) {
    const Case cases[] = {
        // The machine decides under auto (and an empty or unknown setting).
        {"auto", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, Kind::software, "software"},
        {"auto", "", "softpipe", true, Kind::software, "software"},
        {"", "", "Mesa X11 swrast", true, Kind::software, "software"},
        {"auto", "", "", true, Kind::software, "software"},
        {"auto", "", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", false, Kind::software, "software"},
        {"auto", "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, Kind::accelerated, "accelerated"},
        {"AUTO ", "", "NVIDIA GeForce GTX 1060/PCIe/SSE2", true, Kind::accelerated, "accelerated"},
        {"fast", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, Kind::software, "software"},
        {"fast", "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, Kind::accelerated, "accelerated"},
        // The setting wins over the machine.
        {"software", "", "NVIDIA GeForce GTX 1060/PCIe/SSE2", true, Kind::software, "software"},
        {"accelerated", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, Kind::accelerated, "accelerated"},
        {"Accelerated", "", "", false, Kind::accelerated, "accelerated"},
        // QT_QUICK_BACKEND wins over both; Qt follows it by itself.
        {"accelerated", "software", "llvmpipe", true, Kind::environment, "software"},
        {"software", "rhi", "NVIDIA GeForce GTX 1060/PCIe/SSE2", true, Kind::environment, "rhi"},
        {"auto", "softwarecontext", "", false, Kind::environment, "software"},
    };
    for (const Case& c : cases) {
        // Some rows pin edge cases: a Radeon without a render node still gives software, and the
        // backend softwarecontext is reported under the name software.
        const Decision d =
            renderer_choice::decide({QString::fromUtf8(c.setting), QString::fromUtf8(c.quickBackend),
                                     QString::fromUtf8(c.glRenderer), c.hasRenderNode});
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the
        // streamed inputs tell which row failed.
        EXPECT_EQ(d.kind, c.kind) << c.setting << " / " << c.quickBackend << " / " << c.glRenderer;
        EXPECT_EQ(d.name, QString::fromUtf8(c.name)) << c.setting << " / " << c.glRenderer;
        EXPECT_FALSE(d.reason.isEmpty());
    }
}

TEST(RendererChoice, reasonNamesTheDriverAndTheUnknownSetting) {
    // The setting fast is unknown, so the driver string decides, and the reason has to quote both.
    const Decision d =
        renderer_choice::decide({QStringLiteral("fast"), {}, QStringLiteral("llvmpipe (LLVM 15)"), true});
    EXPECT_TRUE(d.reason.contains(QStringLiteral("llvmpipe (LLVM 15)"))) << d.reason.toStdString();
    EXPECT_TRUE(d.reason.contains(QStringLiteral("renderer=fast"))) << d.reason.toStdString();
    EXPECT_TRUE(renderer_choice::decide({QStringLiteral("auto"), {}, {}, false})
                    .reason.contains(QStringLiteral("no GPU render node")));
}

} // namespace
