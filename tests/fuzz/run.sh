#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for SECONDS (default 60),
# from its corpus (kept in build-fuzz/corpus/) and the project's seeds. Fails on any finding; the
# input that found it is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=build-fuzz

[ -f $build/build.ninja ] || cmake -S tests/fuzz -B $build -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build $build

# The metafile player starts from the picture corpus's metafiles too, when it is there.
metafiles=$build/seeds/metafiles
rm -rf $metafiles && mkdir -p $metafiles
corpus="${LUMORA_CORPUS:-../shared/corpus}"
if [ -d "$corpus" ]; then
  # Named by their whole path there: two folders hold files of one name.
  find "$corpus" -type f \( -iname '*.wmf' -o -iname '*.emf' \) -printf '%P\n' \
    | while read -r file; do cp "$corpus/$file" "$metafiles/${file//\//_}"; done
fi

# The JPEG decode starts from the corpus's JPEGs within the input length, when it is there.
jpegs=$build/seeds/jpegs
rm -rf $jpegs && mkdir -p $jpegs
if [ -d "$corpus" ]; then
  find "$corpus" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) -size -256k -printf '%P\n' \
    | while read -r file; do cp "$corpus/$file" "$jpegs/${file//\//_}"; done
fi

declare -A seeds=(
  [fuzz_bitmap]="tests/picture/fixtures tests/fuzz/seeds/bitmap"
  [fuzz_hive]=tests/fuzz/seeds/hive
  [fuzz_gif]="tests/picture/fixtures tests/fuzz/seeds/gif"
  [fuzz_jpeg]="tests/picture/fixtures $jpegs"
  [fuzz_player]="tests/fuzz/seeds/player tests/picture/fixtures/metafile $metafiles"
)
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp
status=0
for target in fuzz_bitmap fuzz_hive fuzz_gif fuzz_jpeg fuzz_player; do
  mkdir -p $build/corpus/$target $build/artifacts
  echo "== $target for $seconds s"
  # The decoder may hold 1 GiB for one picture: room for that, and no more.
  if ! $build/$target -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
      -max_len=262144 -print_final_stats=1 -artifact_prefix=$build/artifacts/$target- \
      $build/corpus/$target ${seeds[$target]} 2>$build/$target.log; then
    status=1
  fi
  grep -E '^(Done|stat::|SUMMARY|==.*ERROR)' $build/$target.log || true
done
exit $status
