#!/bin/sh
# Fingerprints the pagination: runs build/bench/page_fingerprint on the benches' proposals and
# the Word files of the corpus, then adds the sha256 of each exported PDF's text, page by page
# (read with mutool, scripts/setup-deps --bench), and its page count. Compare the output of two
# builds with diff.
#
#   bench/page_fingerprint.sh BUILD_DIR OUTPUT_FILE [CORPUS_DOCX_FOLDER]
set -eu
Build=$1
Out=$2
Corpus=${3:-../shared/corpus/docx}
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
"$Build/bench/page_fingerprint" "$Work" "$Corpus"/*.docx > "$Out"
for Pdf in "$Work"/*.pdf; do
  Name=$(basename "$Pdf" .pdf)
  mkdir "$Work/$Name"
  mutool draw -q -F txt -o "$Work/$Name/page-%04d.txt" "$Pdf"
  printf '%s.pdf: %s pages\n' "$Name" "$(ls "$Work/$Name" | wc -l)" >> "$Out"
  for Page in "$Work/$Name"/page-*.txt; do
    printf '  %s %s\n' "$(basename "$Page" .txt)" "$(sha256sum < "$Page" | cut -c1-16)" >> "$Out"
  done
done
