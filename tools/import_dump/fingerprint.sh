#!/usr/bin/env bash
# Fingerprints what the import makes of every corpus PDF and DOCX and of the 50-page proposal the
# import bench exports: per file the sha256 of its page count and page texts as the PDF reader
# gives them, and of the import result with each picture given as its size and a digest of its
# decoded pixels (so a picture written with other compression still compares equal). Run by hand
# before and after a change to the PDF or DOCX import; nothing here is part of the build or the tests.
#   tools/import_dump/fingerprint.sh BUILD_DIR OUT_DIR [BEFORE_DIR]
# OUT_DIR receives one canonical dump per file and fingerprints.txt; with BEFORE_DIR (an earlier
# OUT_DIR) each file is compared and the exit code is 1 when any differs.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 BUILD_DIR OUT_DIR [BEFORE_DIR]" >&2
  exit 2
fi
build=$1
out=$2
before=${3:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen

"$build/bench/import_bench" --export "$out/exported-proposal.pdf" >/dev/null
files=("$root"/tests/corpus/pdf/*.pdf "$root"/tests/corpus/docx/*.docx "$out/exported-proposal.pdf")

: >"$out/fingerprints.txt"
status=0
for file in "${files[@]}"; do
  name=$(basename "$file" .pdf)
  "$build/tools/import_dump" --canonical "$file" >"$out/$name.json" 2>/dev/null
  sum=$(sha256sum <"$out/$name.json" | cut -d' ' -f1)
  printf '%s  %s\n' "$sum" "$name" >>"$out/fingerprints.txt"
  if [ -n "$before" ]; then
    if cmp -s "$before/$name.json" "$out/$name.json"; then
      printf 'same     %s\n' "$name"
    else
      printf 'DIFFERS  %s\n' "$name"
      status=1
    fi
  else
    printf '%s  %s\n' "$sum" "$name"
  fi
done
exit $status
