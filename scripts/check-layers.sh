#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Fails when a library below the windows includes a header from above it. The layers, lowest
# first: settings and picture (which may use three header-only pieces of the runtime layer:
# its failure type, the file-name codec and the non-blocking open), then platform (the desktop
# integrations, which may use picture and those pieces), then forms, whose registry of services
# makes the platform's implementations; the windows (app/, browse/, ...) may include any of them.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder  the project headers its sources may include (extended regular expression)
rules=(
  "app/settings  ^app/settings/"
  "app/picture   ^app/picture/|^app/forms/(error|native_name|regular_file)\.h$"
  "app/platform  ^app/platform/|^app/picture/|^app/forms/(error|native_name|regular_file)\.h$"
  "app/forms     ^app/forms/|^app/picture/|^app/platform/"
)

status=0
for rule in "${rules[@]}"; do
  read -r folder allowed <<<"$rule"
  while IFS=: read -r file line header; do
    if ! grep -qE "$allowed" <<<"$header"; then
      echo "$file:$line: includes \"$header\", which is above $folder" >&2
      status=1
    fi
  done < <(grep -rnoE --include='*.h' --include='*.cpp' '^#include "[^"]+"' "$folder" \
             | sed -E 's/#include "([^"]+)"/\1/')
done

# A subsystem never includes another subsystem's header: what it needs is passed to it, and
# what they share lives below them in app/.
subsystems=(browse slideshow fileops desktop)
for folder in "${subsystems[@]}"; do
  while IFS=: read -r file line header; do
    if [[ "$header" != "$folder/"* ]]; then
      echo "$file:$line: includes \"$header\", a header of another subsystem" >&2
      status=1
    fi
  done < <(grep -rnoE --include='*.h' --include='*.cpp' \
             "^#include \"($(IFS='|'; echo "${subsystems[*]}"))/[^\"]+\"" "$folder" \
             | sed -E 's/#include "([^"]+)"/\1/')
done
exit $status
