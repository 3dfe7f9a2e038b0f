#!/usr/bin/env bash
# Installs what is needed, builds, and starts the player. Arguments are passed to the player.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$here/scripts/install-deps.sh"
configure_and_build -DTEMBRO_BUILD_TESTS=OFF
exec "$BUILD_DIR/src/tembro-player" "$@"
