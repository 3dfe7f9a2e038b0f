#!/usr/bin/env bash
# Builds the Debian package tembro-account-server (server/ on its own, Release, hardened) into
# build-account-server-package/ and checks it with lintian.
# Install it with: sudo apt install ./build-account-server-package/package/tembro-account-server_*.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$here/scripts/install-deps.sh"
BUILD_DIR="${ACCOUNT_SERVER_PACKAGE_BUILD_DIR:-$here/build-account-server-package}"
JOBS="$JOBS" bash "$here/server/packaging/lint-package.sh" "$BUILD_DIR"
echo "package: $(ls "$BUILD_DIR"/package/*.deb)"
