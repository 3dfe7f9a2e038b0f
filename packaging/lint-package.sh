#!/usr/bin/env bash
# Makes the Debian package of a configured build folder and checks it with lintian: an error fails,
# warnings are printed. Usage: lint-package.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
deb=$(ls "$out"/*.deb)
echo "package: $deb"
dpkg-deb --contents "$deb"
lintian --fail-on error --tag-display-limit 0 --display-info "$deb"
