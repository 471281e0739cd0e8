#!/bin/sh
# Counts the instructions of bench/page_rules under callgrind: for each edit, the median of five
# runs of the layout's own relayout of it (the floor), of the page rules after it, and their
# ratio, with the changes the pass wrote. The counts do not follow the machine's load, so two
# builds compare on a busy machine too.
# The page rules' count is split in two: what the text layout ran in them (the layouts their
# changes made, and those of the tables laid out alone), and the rest, their own reads and checks.
# A pass that writes one change lays out at least what that change asks the layout for: where
# the change's layout alone is over the aim, no check cut brings the pass under it.
# With --by-layout each figure is also cut at every layout that runs in it (of the document
# edited, or of a copy the checks lay out alone): the page rules' count of each edit is then
# followed by what they read before their first layout, and by each layout's own count with what
# they read after it up to the next: where the reads go between the changes.
#
#   bench/page_rules_instructions.sh [--by-layout] BUILD_DIR [SHAPE [PAGES]]
set -eu
ByLayout=0
if [ "${1:-}" = "--by-layout" ]; then
  ByLayout=1
  shift
fi
Build=$1
shift
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
Cut=""
[ "$ByLayout" = 1 ] && Cut="--dump-before=QTextDocumentLayout::doLayout*"
valgrind --tool=callgrind --instr-atstart=no --dump-instr=no --callgrind-out-file="$Work/counts.%p" ${Cut:+"$Cut"} \
  "$Build/bench/page_rules" "$@" > "$Work/timings.txt" 2> "$Work/valgrind.txt"
# Each dump names its figure in its trigger and gives its total in its summary line; the dumps
# are read in the order they were written, by the number after the last dot.
for Dump in $(ls "$Work"/counts.*.* | awk -F. '{ print $NF, $0 }' | sort -n | cut -d' ' -f2); do
  Name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$Dump")
  # A dump cut at a layout holds what ran since the dump before it, up to that layout: a part of
  # the figure the next named dump ends.
  [ -z "$Name" ] && sed -n 's/^desc: Trigger: --dump-before=//p' "$Dump" | grep -q . && Name="part"
  Total=$(sed -n 's/^summary: //p' "$Dump")
  # Every layout of a text document, the one edited or a table's copy, runs through doLayout.
  Laid=0
  case "$Name" in
    rules\|* | part)
      Laid=$(callgrind_annotate --inclusive=yes --threshold=100 "$Dump" 2>/dev/null |
        grep -F 'QTextDocumentLayout::doLayout(int, int, int)' | grep -v "'" | grep '^ *[0-9]' |
        awk '{ gsub(",", "", $1); print $1; exit }')
      ;;
  esac
  [ -n "$Name" ] && printf '%s|%s|%s\n' "$Name" "$Total" "${Laid:-0}"
done | awk -F'|' -v OFS='|' '
  # The parts a figure was cut into at its layouts come before the dump that names it, which
  # holds the last: they add up to its counts (nothing is cut without --by-layout). Of the page
  # rules, the parts in order, each as its layout'"'"'s count and the rest ("laid:read"; the first
  # holds the reads in front of the first layout).
  # A layout while nothing is counted, between the figures, cuts a dump that holds nothing.
  $1 == "part" { if ($2 > 0) { Totals[++Parts] = $2; Laids[Parts] = $3 }; next }
  {
    Totals[++Parts] = $6; Laids[Parts] = $7
    Total = 0; Laid = 0; Cuts = ""
    for (P = 1; P <= Parts; ++P) {
      Total += Totals[P]; Laid += Laids[P]
      Cuts = Cuts (P > 1 ? " " : "") Laids[P] ":" (Totals[P] - Laids[P])
    }
    Parts = 0
    print $1, $2, $3, $4, $5, Total, Laid, ($1 == "rules" ? Cuts : "")
  }' | awk -F'|' -v ByLayout="$ByLayout" '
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
    if ($1 == "rules") runcuts[key, ++runs[key]] = $8
  }
  END {
    for (i = 1; i <= n; ++i) {
      key = order[i]
      split(key, k, "|")
      f = median(floor[key]); r = median(rules[key]); l = median(laid[key])
      printf "%s, %s pages, %s at %s %%: page rules %.1f M instructions (in layouts %.1f M, ratio %.3f), relayout %.1f M, ratio %.3f", k[1], k[2], k[3], k[4], r / 1e6, l / 1e6, (f > 0 ? l / f : 0), f / 1e6, (f > 0 ? r / f : 0)
      if (ByLayout == 1) {
        # The parts of the runs that laid out as many times as most did, by place: their medians.
        split("", times)
        best = -1
        for (run = 1; run <= runs[key]; ++run) {
          c = split(runcuts[key, run], Part, " ")
          if (++times[c] > times[best] || (times[c] == times[best] && c < best)) best = c
        }
        split("", partlaid); split("", partread)
        for (run = 1; run <= runs[key]; ++run) {
          if (split(runcuts[key, run], Part, " ") != best) continue
          for (p = 1; p <= best; ++p) { split(Part[p], q, ":"); partlaid[p] = partlaid[p] " " q[1]; partread[p] = partread[p] " " q[2] }
        }
        printf " [%d of %d runs with %d layouts: reads before the first %.1f M", times[best], runs[key], best - 1, median(partread[1]) / 1e6
        for (p = 2; p <= best; ++p)
          printf "; layout %d %.1f M, reads after it %.1f M", p - 1, median(partlaid[p]) / 1e6, median(partread[p]) / 1e6
        printf "]"
      }
      printf "\n"
    }
  }' > "$Work/ratios.txt"
# The changes of each edit's pass, in the same order as the edits.
sed -n 's/.*ratio [0-9.]*, \([0-9]*\) changes in the pass$/\1/p' "$Work/timings.txt" > "$Work/changes.txt"
paste -d'|' "$Work/ratios.txt" "$Work/changes.txt" | awk -F'|' '{ printf "%s, %s changes in the pass\n", $1, ($2 == "" ? "?" : $2) }'
echo "aim: on every shape a ratio of at most 1.10, in one change"
