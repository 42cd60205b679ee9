#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sends mutated WMF and EMF files (tests/fuzz/mutate.py: bytes changed, files cut short, records
# and headers lying about sizes and counts) through the real metafile helper built with the
# `asan` preset, for SECONDS (default 600) on JOBS processes (default 4), and then through the
# viewer's own loader (`lumora-bench load`, with that helper beside it). Counts the helper's
# crashes (a signal: sanitizer findings abort), hangs (over 30 s of wall clock) and stops at its
# processor bound, and the viewer's crashes and hangs; each such file is kept, with the helper's
# report, in build-asan/mutations/. Seeds: tests/fuzz/seeds/player, the metafile fixtures and
# the corpus's metafiles (LUMORA_CORPUS, default ../shared/corpus). MUTATE_SEED makes a run again.
#   tests/fuzz/mutate-helper.sh [SECONDS] [JOBS]
# Ends with one line: executions, crashes, hangs; fails when there was any crash or hang.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
jobs=${2:-4}
base_seed=${MUTATE_SEED:-$(date +%s)}

[ -f build-asan/build.ninja ] || cmake --preset asan >/dev/null
cmake --build build-asan --target lumora-metafile >/dev/null
[ -f build/build.ninja ] || cmake --preset dev >/dev/null
cmake --build build --target lumora-bench >/dev/null

out=build-asan/mutations
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/viewer"
# The viewer's loader finds the helper beside the program that runs it.
cp build/lumora-bench build-asan/lumora-metafile "$work/viewer/"

corpus="${LUMORA_CORPUS:-../shared/corpus}"
folders=(tests/fuzz/seeds/player tests/picture/fixtures/metafile)
[ -d "$corpus" ] && folders+=("$corpus")
mapfile -t seeds < <(find "${folders[@]}" -type f \( -iname '*.wmf' -o -iname '*.emf' \) \
  -size -2M | sort)
echo "mutate-helper: ${#seeds[@]} seed files, $jobs jobs for $seconds s, MUTATE_SEED=$base_seed"

worker() {
  local job=$1 end=$2 batch=0 dir="$work/job$1"
  local runs=0 answered=0 refused=0 crashes=0 hangs=0 bounded=0 vruns=0 vcrashes=0 vhangs=0
  mkdir -p "$dir"
  while [ "$(date +%s)" -lt "$end" ]; do
    rm -rf "$dir/in" && mkdir -p "$dir/in"
    python3 tests/fuzz/mutate.py $((base_seed * 1000 + job * 100000 + batch)) 40 "$dir/in" \
      "${seeds[@]}"
    batch=$((batch + 1))
    for file in "$dir/in"/*; do
      [ "$(date +%s)" -lt "$end" ] || break
      runs=$((runs + 1))
      local rc=0
      timeout -s KILL 30 build-asan/lumora-metafile exact 320 240 <"$file" >/dev/null \
        2>"$dir/err" || rc=$?
      case $rc in
        0) answered=$((answered + 1)) ;;
        1) refused=$((refused + 1)) ;;
        137) hangs=$((hangs + 1)); cp "$file" "$out/hang-$(basename "$file")" ;;
        152) bounded=$((bounded + 1)); cp "$file" "$out/cpu-$(basename "$file")" ;;
        *) crashes=$((crashes + 1))
           cp "$file" "$out/crash-$(basename "$file")"
           cp "$dir/err" "$out/crash-$(basename "$file").txt" ;;
      esac
    done
    # The same files through the viewer's loader: it must come back from each, whatever the
    # helper did.
    local rc=0
    (cd "$dir/in" && timeout -s KILL 1200 "$work/viewer/lumora-bench" load ./* \
      >"$dir/viewer.txt" 2>&1) || rc=$?
    vruns=$((vruns + $(find "$dir/in" -type f | wc -l)))
    if [ $rc -eq 137 ]; then
      vhangs=$((vhangs + 1))
    elif [ $rc -ne 0 ]; then
      vcrashes=$((vcrashes + 1))
    fi
    if [ $rc -ne 0 ]; then
      mkdir -p "$out/viewer-$job-$batch" && cp "$dir/in"/* "$dir/viewer.txt" "$out/viewer-$job-$batch/"
    fi
  done
  echo "$runs $answered $refused $crashes $hangs $bounded $vruns $vcrashes $vhangs" >"$dir/counts"
}

end=$(($(date +%s) + seconds))
start=$(date +%s)
for job in $(seq 1 "$jobs"); do
  worker "$job" "$end" &
done
wait
total=(0 0 0 0 0 0 0 0 0)
for counts in "$work"/job*/counts; do
  read -r -a c <"$counts"
  for i in "${!total[@]}"; do total[i]=$((total[i] + c[i])); done
done
echo "mutate-helper: helper ${total[0]} runs (${total[1]} answered, ${total[2]} refused," \
  "${total[5]} stopped at the processor bound); viewer ${total[6]} loads;" \
  "$(($(date +%s) - start)) s; kept in $out"
echo "SUMMARY: executions ${total[0]}, crashes $((total[3] + total[7])) (helper ${total[3]}," \
  "viewer ${total[7]}), hangs $((total[4] + total[8])) (helper ${total[4]}, viewer ${total[8]})"
[ $((total[3] + total[4] + total[7] + total[8])) -eq 0 ]
