#!/usr/bin/env bash
# Checks the C++ files touched since the style was last set (the commit that changed
# .clang-format, which formatted the whole tree) against .clang-format. Prints each file that
# is off and the command that fixes it; exits 1 when any is.
set -euo pipefail
cd "$(dirname "$0")/.."

FORMATTER=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$FORMATTER" ]; then
  echo "check-format: clang-format no está instalado (bash scripts/deps.sh lo instala)" >&2
  exit 1
fi

base=""
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  base=$(git log -1 --format=%H -- .clang-format 2>/dev/null || true)
fi
if [ -n "$base" ] && git rev-parse -q --verify "$base^" >/dev/null 2>&1; then
  mapfile -t files < <( { git diff --name-only --diff-filter=ACMR "$base^" -- '*.cpp' '*.h';
                          git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

off=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! "$FORMATTER" --dry-run --Werror "$f" >/dev/null 2>&1; then
    off+=("$f")
  fi
done

if [ ${#off[@]} -gt 0 ]; then
  echo "check-format: estos archivos no siguen .clang-format:"
  printf '  %s\n' "${off[@]}"
  echo "Corríjalos con: $FORMATTER -i ${off[*]}"
  exit 1
fi
echo "check-format: ${#files[@]} archivos revisados, todos con el formato de .clang-format"
