#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (unit, integration, audio, D-Bus, UI).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$here/scripts/install-deps.sh"
configure_and_build -DTEMBRO_BUILD_TESTS=ON
mkdir -p "$BUILD_DIR/test-artifacts"
cd "$BUILD_DIR"
# Screenshot tests need a real X server with software OpenGL; everything else runs offscreen.
exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$JOBS" "$@"
