// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QQuickWindow;

#include <initializer_list>

/// Pictures need real OpenGL (the offscreen platform skips blur, glow and shader gradients), so a
/// screenshot test re-runs this program as a child on the X server that scripts/test.sh provides.
namespace screenshots {

/// Whether an X server is there to take pictures on.
bool haveDisplay();

/// Whether this run is such a child.
bool isChild();

/// Runs the tests matching @p childFilter in a child on the X server and expects it to finish cleanly
/// having saved each of @p files into the artifacts folder.
void captureInChild(const QString& childFilter, std::initializer_list<const char*> files,
                    int timeoutMs = 120000);

/// Saves a picture of @p window into the artifacts folder as @p file once it has settled: two
/// pictures in a row are the same (every ease has finished), or three seconds passed (scenes that
/// move for ever).
void saveSettled(QQuickWindow* window, const char* file);

} // namespace screenshots
