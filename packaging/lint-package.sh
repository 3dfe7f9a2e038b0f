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
# The packaged program starts from the package's own /usr/bin (unpacked, not installed) and finds
# what it needs there: its version, and the listing and desktop entries it ships.
root="$out/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/tembro-player" --version
test -f "$root/usr/share/applications/com.tembrolabs.TembroPlayer.desktop"
test -f "$root/usr/share/applications/tembro-player.desktop"
test -f "$root/usr/share/icons/hicolor/scalable/apps/com.tembrolabs.TembroPlayer.svg"
test -f "$root/usr/share/metainfo/com.tembrolabs.TembroPlayer.metainfo.xml"
if command -v man >/dev/null && [ -f "$root/usr/share/man/man1/tembro-player.1.gz" ]; then
  zcat "$root/usr/share/man/man1/tembro-player.1.gz" | grep -q '^\.SH FILES'
  zcat "$root/usr/share/man/man1/tembro-player.1.gz" | grep -q '^\.SH ENVIRONMENT'
fi
