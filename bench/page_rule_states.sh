#!/bin/sh
# What the page rules leave after the first layout and after every edit of every seed of the
# page-rule fuzz target, under the three font sets, written by one build to a folder: two builds'
# folders compare with diff -r, so a change meant to leave every page as it is can be checked on
# all seeds at once.
#
#   bench/page_rule_states.sh BUILD_DIR OUT_DIR
set -eu
Build=$1
Out=$2
Root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$Out"
export QT_QPA_PLATFORM=offscreen
FONTCONFIG_FILE="$Root/tools/fonts/base-fonts.conf" "$Build/bench/page_rule_input" --state "$Root"/fuzz/seeds/page_rules/* > "$Out/base.txt"
FONTCONFIG_FILE="$Root/tools/fonts/urw-fonts.conf" "$Build/bench/page_rule_input" --state "$Root"/fuzz/seeds/page_rules/* > "$Out/urw.txt"
env -u FONTCONFIG_FILE "$Build/bench/page_rule_input" --state "$Root"/fuzz/seeds/page_rules/* > "$Out/all.txt"
