#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format (the committed
# .clang-format) would make of it; `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
fi
clang-format --dry-run -Werror "${files[@]}"
