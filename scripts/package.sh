#!/usr/bin/env bash
# Builds the Debian package (Release, hardened) into build-package/ and checks it with lintian.
# Install it with: sudo apt install ./build-package/package/tembro-player_*.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$here/scripts/install-deps.sh"
BUILD_DIR="${PACKAGE_BUILD_DIR:-$here/build-package}"
# Debian's hardening: fortified C library calls, a stack protector, read-only relocations bound at start.
configure_and_build -DCMAKE_BUILD_TYPE=Release -DTEMBRO_BUILD_TESTS=OFF \
  "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now"
bash "$here/packaging/lint-package.sh" "$BUILD_DIR" "$BUILD_DIR/package"
echo "package: $(ls "$BUILD_DIR"/package/*.deb)"
