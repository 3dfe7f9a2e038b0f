#!/usr/bin/env bash
# Builds server/ on its own (Release, Debian's hardening flags) into BUILD_DIR, makes the Debian package
# tembro-account-server and checks it with lintian: an error fails, warnings are printed.
# Usage: lint-package.sh BUILD_DIR
set -euo pipefail
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
out="$build/package"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$source_dir")}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBRO_BUILD_TESTS=OFF "${launcher[@]}" \
  "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${JOBS:-4}" >"$build.build.log" 2>&1 || { tail -50 "$build.build.log"; exit 1; }
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
deb=$(ls "$out"/*.deb)
echo "package: $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
# The unit as systemd reads it (where systemd-analyze can run here).
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify --man=no "$source_dir/packaging/tembro-account-server.service" 2>&1 \
    | grep -v -e 'Command /usr/bin/tembro-account-server is not executable' -e '^$' || true
fi
lintian --fail-on error --tag-display-limit 0 --display-info "$deb"
