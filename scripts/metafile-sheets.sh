#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders every WMF and EMF file of a folder (and its subfolders) through the metafile
# helper, through an earlier build's helper (when given) and through LibreOffice (when
# `soffice` is on the PATH), and builds contact sheets from them, one row a file:
# earlier | player | LibreOffice.
# The sheets are for judging by eye; the PNGs stay beside them for comparing two runs.
#
#   scripts/metafile-sheets.sh [options] IN_FOLDER OUT_FOLDER
#     -b BUILD     the build folder holding lumora-metafile (default: build)
#     -s WxH       the box each picture is drawn inside (default: 480x360)
#     -e HELPER    an earlier build's lumora-metafile, for the "earlier" column
#     -k KINDS     which renders, comma-separated from earlier,player,office (default: all
#                  three; earlier only with -e)
#     -r ROWS      files on one sheet (default: 6)
#     -d OLD_OUT   afterwards, list the files whose player pixels differ from OLD_OUT's and
#                  put them on OUT/changed-NNN.png: before | after | LibreOffice
#
# A PNG beside a metafile named as it is without its extension plus ".source.png" (the drawing
# the metafile was exported from, as its own program draws it) makes a first column.
# Output: OUT/png/<name>.<kind>.png, OUT/sheet-NNN.png and OUT/index.tsv (the sheet of each
# file and what each render said). Needs ImageMagick (convert, montage, compare).
set -euo pipefail

usage() {
  sed -n '8,17p' "$0" >&2
  exit 2
}

build=build
box=480x360
kinds=earlier,player,office
earlier=
rows=6
old_out=
while getopts "b:s:e:k:r:d:h" opt; do
  case $opt in
    b) build=$OPTARG ;;
    s) box=$OPTARG ;;
    e) earlier=$OPTARG ;;
    k) kinds=$OPTARG ;;
    r) rows=$OPTARG ;;
    d) old_out=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || usage
in_dir=$1
out_dir=$2
helper="$build/lumora-metafile"
[ -x "$helper" ] || { echo "$0: $helper is not built (make build)" >&2; exit 1; }
[[ $box =~ ^[0-9]+x[0-9]+$ ]] || { echo "$0: the box is WxH" >&2; exit 2; }
width=${box%x*}
height=${box#*x}
has_kind() { [[ ",$kinds," == *",$1,"* ]]; }
[ -n "$earlier" ] || kinds=${kinds//earlier/}
if has_kind office && ! command -v soffice > /dev/null; then
  echo "$0: soffice is not installed; the LibreOffice column is left blank" >&2
  kinds=${kinds//office/}
fi

mkdir -p "$out_dir/png"
png_dir=$(cd "$out_dir/png" && pwd)
mapfile -d '' files < <(find -L "$in_dir" -type f \( -iname '*.wmf' -o -iname '*.emf' \) -print0 | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "$0: no WMF or EMF file under $in_dir" >&2; exit 1; }

# A flat name for each file, unique within the folder.
flat_name() {
  local rel=${1#"$in_dir"}
  rel=${rel#/}
  echo "${rel//\//__}"
}

# LibreOffice's name for a file's output: its base name, so a.wmf and a.emf get their own.
office_stem() {
  echo "${1%.*}_${1##*.}"
}

# Runs a helper (`$3`, else this build's) on one file and turns its answer into a PNG; prints
# what it said.
helper_png() {
  local file=$1 out=$2 program=${3:-$helper} raw line
  raw=$(mktemp)
  timeout 20 "$program" inside "$width" "$height" 10000 < "$file" > "$raw" 2> /dev/null || true
  line=$(head -n 1 "$raw" | tr -d '\0')
  if [[ $line =~ ^LMF2\ OK\ [0-9]+\ [0-9]+\ ([0-9]+)\ ([0-9]+)$ ]]; then
    tail -c +$((${#line} + 2)) "$raw" \
      | convert -size "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" -depth 8 BGRA:- -alpha off "$out"
    echo "ok"
  else
    rm -f "$out"
    echo "${line:-no answer}"
  fi
  rm -f "$raw"
}

declare -A said
has_source=
for file in "${files[@]}"; do
  name=$(flat_name "$file")
  if [ -f "${file%.*}.source.png" ]; then
    convert "${file%.*}.source.png" -background white -alpha remove -alpha off \
      -resize "${width}x${height}>" "$png_dir/$name.source.png"
    has_source=1
  fi
  if has_kind player; then
    said[$name.player]=$(helper_png "$file" "$png_dir/$name.player.png")
  fi
  if has_kind earlier; then
    said[$name.earlier]=$(helper_png "$file" "$png_dir/$name.earlier.png" "$earlier")
  fi
done

# LibreOffice converts all files in one run, from a private profile so that a running copy
# (or another user of this script) is neither joined nor disturbed. It names its output after
# the input's base name, so each file goes through a link of its flat name.
if has_kind office; then
  work=$(mktemp -d)
  mkdir -p "$work/in" "$work/out"
  for file in "${files[@]}"; do
    name=$(flat_name "$file")
    ln -s "$(cd "$(dirname "$file")" && pwd)/$(basename "$file")" "$work/in/$(office_stem "$name").${name##*.}"
  done
  timeout 1800 soffice -env:UserInstallation="file://$work/profile" --headless \
    --convert-to png --outdir "$work/out" "$work"/in/* > "$work/log" 2>&1 || true
  for file in "${files[@]}"; do
    name=$(flat_name "$file")
    stem=$(office_stem "$name")
    if [ -f "$work/out/$stem.png" ]; then
      # LibreOffice draws the picture on a page; the page's blank margin goes.
      convert "$work/out/$stem.png" -background white -alpha remove -alpha off \
        -fuzz 1% -trim +repage -resize "${width}x${height}" "$png_dir/$name.office.png"
      said[$name.office]=ok
    else
      said[$name.office]="not converted"
    fi
  done
  rm -rf "$work"
fi

# The sheets: a tile for each render, a blank one where a render is missing or refused.
blank="$png_dir/.blank.png"
convert -size "${width}x${height}" xc:'#d0d0d0' "$blank"
index="$out_dir/index.tsv"
printf 'file\tsheet\tearlier\tplayer\toffice\n' > "$index"
columns=()
[ -z "$has_source" ] || columns+=(source)
for kind in earlier player office; do has_kind "$kind" && columns+=("$kind"); done
sheet=0
for ((first = 0; first < ${#files[@]}; first += rows)); do
  sheet=$((sheet + 1))
  tiles=()
  for file in "${files[@]:first:rows}"; do
    name=$(flat_name "$file")
    printf '%s\t%03d\t%s\t%s\t%s\n' "$name" "$sheet" "${said[$name.earlier]:--}" \
      "${said[$name.player]:--}" "${said[$name.office]:--}" >> "$index"
    for kind in "${columns[@]}"; do
      png="$png_dir/$name.$kind.png"
      [ -f "$png" ] || png=$blank
      tiles+=(-label "$name ($kind)" "$png")
    done
  done
  montage "${tiles[@]}" -tile "${#columns[@]}x" -geometry "${width}x${height}+4+4" \
    -background '#f0f0f0' -pointsize 12 "$out_dir/sheet-$(printf %03d $sheet).png"
done
rm -f "$blank"
echo "$0: ${#files[@]} files, $sheet sheets in $out_dir"

# Files whose player pixels changed since an earlier run, and sheets of them: the earlier
# player | this player | LibreOffice (from this run or the earlier one).
if [ -n "$old_out" ]; then
  changed=()
  for file in "${files[@]}"; do
    name=$(flat_name "$file")
    new="$png_dir/$name.player.png"
    old="$old_out/png/$name.player.png"
    if [ ! -f "$new" ] || [ ! -f "$old" ]; then
      if [ -f "$new" ] || [ -f "$old" ]; then
        echo "changed (drawn or refused): $name"
        changed+=("$name")
      fi
      continue
    fi
    differing=$(compare -metric AE "$old" "$new" null: 2>&1 || true)
    if [ "$differing" != 0 ]; then
      echo "changed ($differing pixels): $name"
      changed+=("$name")
    fi
  done
  convert -size "${width}x${height}" xc:'#d0d0d0' "$blank"
  sheet=0
  for ((first = 0; first < ${#changed[@]}; first += rows)); do
    sheet=$((sheet + 1))
    tiles=()
    for name in "${changed[@]:first:rows}"; do
      office="$png_dir/$name.office.png"
      [ -f "$office" ] || office="$old_out/png/$name.office.png"
      for kind in before after office; do
        case $kind in
          before) png="$old_out/png/$name.player.png" ;;
          after) png="$png_dir/$name.player.png" ;;
          office) png=$office ;;
        esac
        [ -f "$png" ] || png=$blank
        tiles+=(-label "$name ($kind)" "$png")
      done
    done
    montage "${tiles[@]}" -tile 3x -geometry "${width}x${height}+4+4" \
      -background '#f0f0f0' -pointsize 12 "$out_dir/changed-$(printf %03d $sheet).png"
  done
  rm -f "$blank"
fi
