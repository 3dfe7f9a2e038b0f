#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the test run). Extra arguments go to every benchmark.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$here/scripts/install-deps.sh"
BUILD_DIR="${BUILD_DIR%/}-bench"
configure_and_build -DTEMBRO_BUILD_TESTS=OFF -DTEMBRO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
for b in "$BUILD_DIR"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen TEMBRO_QUIET_LOG=1 "$b" "$@"
done
