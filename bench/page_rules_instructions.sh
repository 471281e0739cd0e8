#!/bin/sh
# Counts the instructions of bench/page_rules under callgrind: for each edit, the median of five
# runs of the layout's own relayout of it (the floor), of the page rules after it, and their
# ratio, with the changes the pass wrote. The counts do not follow the machine's load, so two
# builds compare on a busy machine too.
# The page rules' count is split in two: what the text layout ran in them (the layouts their
# changes made, and those of the tables laid out alone), and the rest, their own reads and checks.
# A pass that writes one change lays out at least what that change asks the layout for: where
# the change's layout alone is over the aim, no check cut brings the pass under it.
#
#   bench/page_rules_instructions.sh BUILD_DIR [SHAPE [PAGES]]
set -eu
Build=$1
shift
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
valgrind --tool=callgrind --instr-atstart=no --dump-instr=no --callgrind-out-file="$Work/counts.%p" \
  "$Build/bench/page_rules" "$@" > "$Work/timings.txt" 2> "$Work/valgrind.txt"
# Each dump names its figure in its trigger and gives its total in its summary line; the dumps
# are read in the order they were written, by the number after the last dot.
for Dump in $(ls "$Work"/counts.*.* | awk -F. '{ print $NF, $0 }' | sort -n | cut -d' ' -f2); do
  Name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$Dump")
  Total=$(sed -n 's/^summary: //p' "$Dump")
  # Every layout of a text document, the one edited or a table's copy, runs through doLayout.
  Laid=0
  case "$Name" in
    rules\|*)
      Laid=$(callgrind_annotate --inclusive=yes --threshold=100 "$Dump" 2>/dev/null |
        grep -F 'QTextDocumentLayout::doLayout(int, int, int)' | grep -v "'" | awk '{ gsub(",", "", $1); print $1; exit }')
      ;;
  esac
  [ -n "$Name" ] && printf '%s|%s|%s\n' "$Name" "$Total" "${Laid:-0}"
done | awk -F'|' '
  # Each figure of each edit ran five times: the median of its counts, as the timings take.
  function median(List,    N, V, I, J, T) {
    N = split(List, V, " ")
    for (I = 2; I <= N; ++I) for (J = I; J > 1 && V[J - 1] + 0 > V[J] + 0; --J) { T = V[J]; V[J] = V[J - 1]; V[J - 1] = T }
    return V[int(N / 2) + 1]
  }
  {
    key = $2 "|" $3 "|" $4 "|" $5
    if ($1 == "floor") floor[key] = floor[key] " " $6; else { rules[key] = rules[key] " " $6; laid[key] = laid[key] " " $7 }
    if (!(key in seen)) { seen[key] = 1; order[++n] = key }
  }
  END {
    for (i = 1; i <= n; ++i) {
      split(order[i], k, "|")
      f = median(floor[order[i]]); r = median(rules[order[i]]); l = median(laid[order[i]])
      printf "%s, %s pages, %s at %s %%: page rules %.1f M instructions (in layouts %.1f M, ratio %.3f), relayout %.1f M, ratio %.3f\n", k[1], k[2], k[3], k[4], r / 1e6, l / 1e6, (f > 0 ? l / f : 0), f / 1e6, (f > 0 ? r / f : 0)
    }
  }' > "$Work/ratios.txt"
# The changes of each edit's pass, in the same order as the edits.
sed -n 's/.*ratio [0-9.]*, \([0-9]*\) changes in the pass$/\1/p' "$Work/timings.txt" > "$Work/changes.txt"
paste -d'|' "$Work/ratios.txt" "$Work/changes.txt" | awk -F'|' '{ printf "%s, %s changes in the pass\n", $1, ($2 == "" ? "?" : $2) }'
echo "aim: on every shape a ratio of at most 1.10, in one change"
