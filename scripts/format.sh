#!/usr/bin/env bash
# Formats every C++ file under src/, server/, tests/ and bench/ with clang-format and the root .clang-format.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists the files that differ and fails if there are any
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"

mapfile -d '' files < <(find "$here/src" "$here/server" "$here/tests" "$here/bench" \
  -path "$here/tests/fixtures" -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if [ "${1:-}" = "--check" ]; then
  unformatted=()
  for f in "${files[@]}"; do
    if ! "$CLANG_FORMAT" --dry-run -Werror "$f" >/dev/null 2>&1; then
      unformatted+=("${f#"$here"/}")
    fi
  done
  if [ "${#unformatted[@]}" -gt 0 ]; then
    echo "format: ${#unformatted[@]} file(s) differ from .clang-format; run scripts/format.sh:"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
  fi
  echo "format: all ${#files[@]} files are formatted"
  exit 0
fi

"$CLANG_FORMAT" -i "${files[@]}"
