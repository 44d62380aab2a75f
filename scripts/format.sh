#!/usr/bin/env bash
# Formats every tracked C and C++ file in place with the style of the nearest .clang-format (the
# engine under keloryol/ has its own). The style was tuned with clang-format 14; other versions
# lay some constructs out differently, so this insists on 14.
# Usage: scripts/format.sh            formats the files
#        scripts/format.sh --check    lists the files that would change and exits 1 if any would
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT=${CLANG_FORMAT:-}
if [[ -z "$FORMAT" ]]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
      FORMAT=$candidate
      break
    fi
  done
fi
if [[ -z "$FORMAT" ]]; then
  echo "format.sh: clang-format 14 not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

# Tracked sources only; the tree holds no generated or third-party C/C++ files (protobuf output
# is generated into the build folder), and any that come are listed here to stay out.
EXCLUDE='^$'
mapfile -d '' FILES < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.cu' | grep -zEv "$EXCLUDE")
if [[ ${#FILES[@]} -eq 0 ]]; then exit 0; fi

if [[ "${1:-}" == "--check" ]]; then
  changed=0
  for f in "${FILES[@]}"; do
    if ! "$FORMAT" --style=file "$f" | cmp -s - "$f"; then
      echo "$f"
      changed=1
    fi
  done
  exit $changed
fi

printf '%s\0' "${FILES[@]}" | xargs -0 -n 50 -P "${JOBS:-8}" "$FORMAT" -i --style=file
