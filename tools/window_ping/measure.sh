#!/usr/bin/env bash
# Measures, in the real program under Xvfb, the longest time the main window does not answer while
# the database is held by another process or the data folder turns read-only, for each action
# below, at each screen size asked for. The window is pinged every 100 ms by window_ping (built
# beside the program as build/tools/window_ping); the program is driven with xdotool, as a user
# would, and a screenshot is taken after each step.
#
#   tools/window_ping/measure.sh --program TREE/build/quillora [--ping PATH] [--sizes 1400x900,1920x1080]
#                                [--actions a,b,...] [--out DIR] [--hold S] [--repeat N]
#                                [--reuse-home] [--user NAME] [--import FILE]
#
#   --ping PATH     window_ping (default: tools/window_ping beside the program, else this tree's build)
#   --hold S        how long each action is pinged, from just before it (default 16)
#   --repeat N      each action N times, each in a program started afresh (default 1)
#   --reuse-home    keep DIR/SIZE/template from an earlier run into the same DIR instead of
#                   preparing the home again
#   --user NAME     the unprivileged user the program runs as (default nobody)
#   --import FILE   the document the import action imports (default a corpus Word file; the
#                   bench import_handover writes one near the size limit with --write-proposal)
# IMPORT_FILE=FILE in the environment is the document the prepared home imports (default the same
# corpus Word file); PREPARE_WAIT=S how long the prepared home waits after that import (default 10).
# IMPORT_TITLE=TEXT the start of the title by which the reopen chooses the imported proposal in
# "Open:" (default: the start of the imported proposal's title in the prepared home).
# TYPE_TEMPLATE=TEXT what template-type searches the template picker for (default "EU Concept Note
# (PRAG)"); the first template the search lists is the one started from.
# FONTCONFIG_FILE in the environment is handed to the program: the font set it runs with (for
# example tools/fonts/urw-fonts.conf).
# OPEN_TITLE=TEXT in the environment: the start of the title by which the actions on the imported
# proposal (preview, export, resize, the restores, back-to-few, plantick) choose it in "Open:"
# (default IMPORT_TITLE, else the imported proposal's title in the prepared home).
# PING_INTERVAL=MS in the environment pings the measured window every MS ms (default 100), and
# PING_THRESHOLD=MS lists each freeze longer than MS ms with when it ended.
# RESIZE_TO=WxH[,WxH...] in the environment has the resize action size the window to each size in
# turn, two seconds apart (and then back), instead of its three narrower steps.
# SHAPE_HTML=FILE in the environment puts that HTML in place of the imported proposal's text in the
# prepared home, as a text the writer wrote (no import plan, no source formatting kept): the reopen
# then opens that shape (bench/proposal_open --write-html SHAPE FILE writes the benches' shapes).
#
# The actions:
#   close         typed into a proposal, the window's close asked for a second later
#   signout       typed into a proposal, Sign Out clicked a second later
#   savenow       typed into a proposal, the failing save's "Save now" clicked as soon as its
#                 banner shows (each further run a second later, up to 4 s)
#   openother     typed into a proposal, another one chosen in "Open:" a second later
#   budget        the Budget Editor's Save (from the Budget tab) with a changed total
#   plantick      "Mark this section as checked" from the editor's menu on an imported proposal
#   restore       a version restored from the History dialog
#   pin           a version pinned from the History dialog
#   history       History clicked on a proposal with nothing unsaved
#   history-typed History clicked right after a word was typed
#   ro-dashboard  the data folder read-only, then the Dashboard shown
#   ro-funders    the data folder read-only, then Funders shown
#   ro-maker      the data folder read-only, then the Proposal Maker opened
#   import        the --import document imported from the Proposal Maker's Import box, pinged
#                 from its Return until the hold ends (nothing holds the database)
#   reopen        the prepared home's imported proposal chosen in "Open:" while another is open
#                 (nothing holds the database; with IMPORT_FILE a big document, a big reopen)
#   preview       the prepared home's imported proposal opened, then Preview clicked (nothing
#                 holds the database; with SHAPE_HTML that shape's printed pages)
#   export        the prepared home's imported proposal opened, then exported as PDF from the
#                 Export menu into the home (nothing holds the database; with SHAPE_HTML that shape),
#                 pinged from the save dialog's Return
#   resize        the prepared home's imported proposal opened, then the window made 90 px narrower and
#                 wide again, as a user drags its edge (nothing holds the database): the Sections
#                 rows and the pages after each size are in the screenshots
#   back-to-few   the prepared home's imported proposal opened, then Alpha chosen in "Open:" (nothing
#                 holds the database; with SHAPE_HTML of many sections, a long Sections list gives way
#                 to a few rows, shot right after and once the window has settled)
#   template-type Templates clicked on an open proposal, the TYPE_TEMPLATE template searched for and
#                 "Start new proposal" clicked, then a click in the text, Ctrl+End and " More."
#                 typed, pinged from the typing until the hold ends; then exported as PDF into
#                 the home (nothing holds the database)
#   template-move the same with "Ford Foundation Letter of Inquiry", then in the Sections panel
#                 "Funding request" dragged by its handle above "Organization overview", pinged
#                 from the press until the hold ends; the Contents page shot after, then exported
#                 as PDF into the home (nothing holds the database)
#   restore-imported  the imported proposal's first version restored from the History dialog
#                 (nothing holds the database)
#   reopen-restored   that restore made, then the imported proposal chosen in "Open:" while
#                 another is open (nothing holds the database)
# import, reopen, export, resize, restore-imported and the two template ones also time, from
# screenshots taken as fast as they come, when the editor's text and the band's page count last
# changed: for the import from the moment the new proposal's title shows (the reading done, the
# hand-over begun), for the reopen, the export and the restore from their Return, for the resize
# from its first step. The export ones and the template ones count the written PDF's pages
# (pdfinfo or mutool); export also says when its file was last written, from when the pinging
# began. Each figure has the machine's load (one minute) beside it.
# The first seven and the two history ones hold the database with `BEGIN EXCLUSIVE;` in a sqlite3 process kept open.
#
# Each action runs in a program started afresh on a copy of one prepared home (an account signed
# in, three proposals, one of them imported, a version, a budget template), made at the start of
# each screen size. The program runs as the unprivileged user `nobody` (or --user), since the
# read-only folder means nothing to root. It prints a table, writes it to DIR/results.md, and
# keeps the screenshots and the ping logs in DIR.
#
# Needs: Xvfb, xdotool, ImageMagick's import, compare and convert, sqlite3, runuser, and pdfinfo or
# mutool for the pages of an export (scripts/setup-deps --measure).
set -uo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROGRAM=""
PING=""
SIZES="1400x900,1920x1080"
ACTIONS="close,signout,savenow,openother,budget,plantick,restore,pin,ro-dashboard,ro-funders,ro-maker"
OUT="/tmp/window-ping-$(date +%Y%m%d-%H%M%S)"
RUN_AS="nobody"
HOLD=16  # seconds pinged per action: a save may wait 5 s for the one before it, then 5 s itself
REPEAT=1
REUSE_HOME=0
IMPORT_TITLE=${IMPORT_TITLE:-}
IMPORT_FILE=${IMPORT_FILE:-"$HERE/../../tests/corpus/docx/poi_61787_headings-and-prompts.docx"}
ACTION_IMPORT_FILE=""

while [ $# -gt 0 ]; do
  case "$1" in
    --program) PROGRAM=$2; shift 2 ;;
    --ping) PING=$2; shift 2 ;;
    --sizes) SIZES=$2; shift 2 ;;
    --actions) ACTIONS=$2; shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    --user) RUN_AS=$2; shift 2 ;;
    --hold) HOLD=$2; shift 2 ;;
    --repeat) REPEAT=$2; shift 2 ;;
    --reuse-home) REUSE_HOME=1; shift ;;
    --import) ACTION_IMPORT_FILE=$2; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "measure.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

if [ -z "$PROGRAM" ] || [ ! -x "$PROGRAM" ]; then
  echo "measure.sh: give the program to measure with --program TREE/build/quillora (built: cmake --build build --target quillora)" >&2
  exit 2
fi
PROGRAM=$(readlink -f "$PROGRAM")
[ -n "$ACTION_IMPORT_FILE" ] || ACTION_IMPORT_FILE=$IMPORT_FILE
if [ ! -r "$ACTION_IMPORT_FILE" ]; then
  echo "measure.sh: the document to import, $ACTION_IMPORT_FILE, cannot be read" >&2
  exit 2
fi
ACTION_IMPORT_FILE=$(readlink -f "$ACTION_IMPORT_FILE")
[ -n "$PING" ] || PING="$(dirname "$PROGRAM")/tools/window_ping"
if [ ! -x "$PING" ]; then
  PING="$HERE/../../build/tools/window_ping"
fi
if [ ! -x "$PING" ]; then
  echo "measure.sh: window_ping is not built; build it with cmake --build build --target window_ping, or give --ping PATH" >&2
  exit 2
fi
PING=$(readlink -f "$PING")
for Tool in Xvfb xdotool import sqlite3 runuser xwininfo; do
  if ! command -v "$Tool" >/dev/null; then
    echo "measure.sh: $Tool is missing; scripts/setup-deps --measure installs it" >&2
    exit 2
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "measure.sh: run as root: the program runs as $RUN_AS, and the read-only actions need a user that file modes stop" >&2
  exit 2
fi
mkdir -p "$OUT"
OUT=$(readlink -f "$OUT")
chmod 755 "$OUT"
RESULTS="$OUT/results.tsv"
: > "$RESULTS"

log() { printf '%s %s\n' "$(date +%H:%M:%S)" "$*" | tee -a "$OUT/measure.log" >&2; }

# ---- The X server ------------------------------------------------------------------------------

XVFB_PID=""
start_xvfb() {  # SIZE
  local N
  for N in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$N" ] || [ -e "/tmp/.X$N-lock" ] || break
  done
  Xvfb ":$N" -screen 0 "${1}x24" -nolisten tcp >"$OUT/xvfb-$1.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$N"
  local I
  for I in $(seq 50); do
    xwininfo -root >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "measure.sh: Xvfb did not start at $1 (see $OUT/xvfb-$1.log)" >&2
  exit 1
}
stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  XVFB_PID=""
}

# ---- The program -------------------------------------------------------------------------------

APP_PID=""
APP_HOME=""
start_app() {  # HOME LOG
  APP_HOME=$1
  mkdir -p "$APP_HOME/run"
  chmod 700 "$APP_HOME/run"
  chown -R "$RUN_AS": "$APP_HOME"
  runuser -u "$RUN_AS" -- env -i PATH=/usr/bin:/bin HOME="$APP_HOME" XDG_CONFIG_HOME="$APP_HOME/.config" \
    XDG_DATA_HOME="$APP_HOME/.local/share" XDG_CACHE_HOME="$APP_HOME/.cache" XDG_RUNTIME_DIR="$APP_HOME/run" \
    DISPLAY="$DISPLAY" LANG=C.UTF-8 ${FONTCONFIG_FILE:+FONTCONFIG_FILE="$FONTCONFIG_FILE"} "$PROGRAM" >"$2" 2>&1 &
  APP_PID=$!
}
stop_app() {
  if [ -n "$APP_PID" ]; then
    # runuser's child is the program; end both, and only them.
    local Child
    Child=$(pgrep -P "$APP_PID" 2>/dev/null || true)
    [ -n "$Child" ] && kill $Child 2>/dev/null
    kill "$APP_PID" 2>/dev/null
    local I
    for I in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    [ -n "$Child" ] && kill -9 $Child 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  fi
  APP_PID=""
}

# ---- Windows, clicks, screenshots ----------------------------------------------------------------

# The id of the mapped top-level window whose title matches the regular expression, or nothing.
window_id() {
  local Id
  for Id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    # Top-level windows only: with no window manager their parent is the root.
    if xwininfo -id "$Id" -children 2>/dev/null | grep -q 'Parent window id: .*(the root window)'; then
      echo "$Id"
      return 0
    fi
  done
  return 1
}
wait_window() {  # REGEX [SECONDS]
  local I
  for I in $(seq $(( ${2:-15} * 10 ))); do
    window_id "$1" && return 0
    sleep 0.1
  done
  log "no window matching '$1' appeared"
  return 1
}
wait_window_gone() {  # REGEX [SECONDS]
  local I
  for I in $(seq $(( ${2:-15} * 10 ))); do
    window_id "$1" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}
# Absolute position of a point given against a window's edges: a negative X counts from its right
# edge, a negative Y from its bottom, so that controls anchored to a corner are found at either
# screen size.
point_in() {  # WINDOW-ID X Y
  local X Y WIDTH HEIGHT
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/{print "X="$4} /Absolute upper-left Y/{print "Y="$4} /Width:/{print "WIDTH="$2} /Height:/{print "HEIGHT="$2}')"
  local Px=$2 Py=$3
  [ "$Px" -lt 0 ] && Px=$((WIDTH + Px))
  [ "$Py" -lt 0 ] && Py=$((HEIGHT + Py))
  echo "$((X + Px)) $((Y + Py))"
}
click_in() {  # REGEX X Y [BUTTON] [REPEAT]
  local Id
  Id=$(wait_window "$1" 10) || return 1
  read -r Ax Ay < <(point_in "$Id" "$2" "$3")
  xdotool mousemove "$Ax" "$Ay"
  sleep 0.15
  xdotool click --repeat "${5:-1}" --delay 90 "${4:-1}"
}
type_text() { xdotool type --delay 25 "$1"; }
key() { xdotool key "$@"; }
SHOT_DIR=""
snap() {  # NAME
  import -window root "$SHOT_DIR/$1.png" 2>/dev/null
}

MAIN='^Quillora V1$'

# The ids of the mapped top-level windows, one a line.
toplevel_windows() {
  xwininfo -root -children | awk '/^ +0x/{print $1}' | while read -r Id; do
    xwininfo -id "$Id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$Id"
  done | sort
}

# Whether the save failure's banner shows: the pink of its background, left of "Save now".
SAVE_FAILURE_BANNER="-316 -83"
wait_for_save_failure() {  # SECONDS
  local Id I X Y
  Id=$(window_id "$MAIN") || return 1
  read -r X Y < <(point_in "$Id" $SAVE_FAILURE_BANNER)
  for I in $(seq $(( $1 * 5 ))); do
    case "$(import -window root -crop "1x1+$X+$Y" txt:- 2>/dev/null | tail -1)" in
      *FDECEC*) return 0 ;;
    esac
    sleep 0.2
  done
  return 1
}

# ---- The database held by another process --------------------------------------------------------

LOCK_PID=""
lock_db() {  # DATABASE
  local Fifo="$SHOT_DIR/lock.fifo"
  rm -f "$Fifo"
  mkfifo "$Fifo"
  chmod 666 "$Fifo"
  runuser -u "$RUN_AS" -- sqlite3 "$1" <"$Fifo" >"$SHOT_DIR/lock.out" 2>&1 &
  LOCK_PID=$!
  exec 7>"$Fifo"
  # The program may be writing at that moment: wait for it, and stop (printing no "held") when the
  # lock cannot be had.
  printf ".timeout 10000\n.bail on\nBEGIN EXCLUSIVE;\nSELECT 'held';\n" >&7
  local I
  for I in $(seq 250); do
    grep -q held "$SHOT_DIR/lock.out" 2>/dev/null && return 0
    kill -0 "$LOCK_PID" 2>/dev/null || break
    sleep 0.05
  done
  log "the database lock was not taken: $(cat "$SHOT_DIR/lock.out")"
  return 1
}
unlock_db() {
  if [ -n "$LOCK_PID" ]; then
    printf "ROLLBACK;\n.quit\n" >&7 2>/dev/null
    exec 7>&-
    wait "$LOCK_PID" 2>/dev/null
  fi
  LOCK_PID=""
}

# ---- Pinging -----------------------------------------------------------------------------------

PING_PID=""
PING_LOG=""
PING_STARTED_NS=""
start_ping() {  # NAME [window_ping options...]
  PING_LOG="$SHOT_DIR/ping-$1.log"
  shift
  local Id
  Id=$(window_id "$MAIN") || { log "the main window is not there to ping"; return 1; }
  "$PING" --id "$Id" ${PING_INTERVAL:+--interval "$PING_INTERVAL"} ${PING_THRESHOLD:+--threshold "$PING_THRESHOLD"} "$@" >"$PING_LOG" 2>&1 &
  PING_PID=$!
  local I
  for I in $(seq 50); do
    grep -q '^pinging' "$PING_LOG" && { sleep 0.3; PING_STARTED_NS=$(date +%s%N); return 0; }
    sleep 0.05
  done
  log "window_ping did not start: $(cat "$PING_LOG")"
  return 1
}
finish_ping() {  # waits for the ping's duration to end
  [ -n "$PING_PID" ] && wait "$PING_PID"
  PING_PID=""
}
ping_result() { sed -n 's/^longest_no_answer_ms=//p' "$PING_LOG"; }
ping_between() { sed -n 's/^longest_between_answers_ms=//p' "$PING_LOG"; }

record() {  # ACTION SIZE NOTE
  local Ms Between
  Ms=$(ping_result)
  Between=$(ping_between)
  # The machine's load beside each figure: a busy machine stretches every freeze.
  local Load
  Load=$(cut -d' ' -f1 /proc/loadavg)
  printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "${Ms:-?}" "${Between:-?}" "$3; load $Load" >>"$RESULTS"
  log "$1 at $2: longest no answer ${Ms:-?} ms (between answers ${Between:-?} ms); $3"
}

# ---- Where the controls are ----------------------------------------------------------------------
# Points against the edges of their window (negative: from the right or bottom edge), read off
# screenshots of the program at 1400x900 and 1920x1080, where they are the same.
# The sidebar's icons stand at the same place whether it shows its labels or not.
SIDEBAR_DASHBOARD="26 100"
SIDEBAR_PROFILE="26 160"
SIDEBAR_FUNDERS="26 219"
SIDEBAR_PROPOSAL_MAKER="26 340"
SIDEBAR_BUDGET="26 400"
SIDEBAR_SIGN_OUT="26 -62"
# The rest stand elsewhere at each size: the Proposal Maker's ribbon wraps differently.
set_points() {  # SIZE
  case "$1" in
    1400x900)
      RIBBON_OPEN_COMBO="390 146"; RIBBON_IMPORT="832 146"; RIBBON_SAVE_VERSION="704 268"
      RIBBON_HISTORY="835 268"; RIBBON_PREVIEW="564 268"; EDITOR_PAGE="549 456"; RIGHT_TAB_BUDGET="1105 347"
      RIBBON_EXPORT="1152 179"
      BUDGET_FIRST_TEMPLATE="966 411"; IMPORTED_HEADING="345 460"
      RIBBON_TEMPLATES="714 146"; SECTIONS_FIRST_HANDLE="910 418"; SECTIONS_FIFTH_HANDLE="910 510"
      SETTLE_AREA="243 288 497 440"; BAND_AREA="450 735 205 24"; TITLE_AREA="253 104 194 24" ;;
    1920x1080)
      RIBBON_OPEN_COMBO="1180 116"; RIBBON_IMPORT="1620 116"; RIBBON_SAVE_VERSION="320 208"
      RIBBON_HISTORY="452 208"; RIBBON_PREVIEW="1320 181"; EDITOR_PAGE="676 528"; RIGHT_TAB_BUDGET="1512 287"
      RIBBON_EXPORT="1612 148"
      BUDGET_FIRST_TEMPLATE="1336 352"; IMPORTED_HEADING="445 468"
      RIBBON_TEMPLATES="1494 116"; SECTIONS_FIRST_HANDLE="1230 358"; SECTIONS_FIFTH_HANDLE="1230 450"
      SETTLE_AREA="241 232 936 650"; BAND_AREA="450 892 205 24"; TITLE_AREA="252 104 187 24" ;;
    *)
      echo "measure.sh: no control positions are known at $1 (known: 1400x900, 1920x1080)" >&2
      return 1 ;;
  esac
}
# Where the settle watch looks, each X Y WIDTH HEIGHT: SETTLE_AREA the editor's page left of where
# a toast can show; BAND_AREA the band's words and pages, without the save time and the tone
# beside them, which change on their own; TITLE_AREA the proposal's title above the ribbon.
# Against the window of their own.
TITLE_FIELD="340 115"
# "Start new proposal" in the template picker, against its bottom-right corner.
PICKER_START_NEW="-352 -29"
SAVE_FAILURE_SAVE_NOW="-79 -83"
BUDGET_EDITOR_TOTAL="620 26"
BUDGET_EDITOR_SAVE="-172 -28"
HISTORY_FIRST_CHECKBOX="42 81"
HISTORY_RESTORE="363 451"
HISTORY_PIN="598 451"
# "Mark this section as checked" in the editor's menu, against the point the menu opened at.
MENU_MARK_CHECKED="150 264"

# ---- The prepared home -------------------------------------------------------------------------

# A blank proposal (Ctrl+N), given a title and a line of text, and saved.
new_titled_proposal() {  # TITLE TEXT
  key ctrl+n; sleep 2
  click_in "$MAIN" $TITLE_FIELD; sleep 0.2; key ctrl+a; type_text "$1"; key Return; sleep 0.5
  click_in "$MAIN" $EDITOR_PAGE; sleep 0.3; type_text "$2"; sleep 4
}

prepare_home() {  # SIZE -> $OUT/SIZE/template
  local Home="$OUT/$1/prepare/home"
  SHOT_DIR="$OUT/$1/prepare"
  mkdir -p "$Home"
  start_app "$Home" "$SHOT_DIR/program.log"
  local Signup='^Quillora$'
  wait_window "$Signup" 30 >/dev/null || return 1
  sleep 1.5
  snap 01-signup
  click_in "$Signup" 541 120; type_text "Ana Writer"; key Tab; type_text "ana@example.org"; key Tab
  type_text "Helping Hands"
  click_in "$Signup" 852 262; type_text "9876543210"
  click_in "$Signup" 495 324; type_text "Secret123"
  click_in "$Signup" 801 324; type_text "Secret123"
  snap 02-signup-filled
  click_in "$Signup" 671 409
  wait_window '^Save your recovery code$' 20 >/dev/null || return 1
  sleep 0.5
  snap 03-recovery-code
  click_in '^Save your recovery code$' 210 204
  wait_window "$MAIN" 20 >/dev/null || return 1
  sleep 2
  snap 04-dashboard
  # Two blank proposals, each typed into and saved.
  click_in "$MAIN" $SIDEBAR_PROPOSAL_MAKER; sleep 1.5
  new_titled_proposal Alpha "Alpha proposal body text. "
  snap 05-alpha
  new_titled_proposal Beta "Beta proposal body. "
  # A version of the second one, for the restore.
  click_in "$MAIN" $RIBBON_SAVE_VERSION
  wait_window '^Save Version$' 10 >/dev/null || return 1
  sleep 0.3; type_text "first"; key Return; sleep 1.5
  snap 06-beta-version
  # A budget template with one category, for the Budget Editor.
  click_in "$MAIN" $SIDEBAR_BUDGET; sleep 1.5
  click_in "$MAIN" 315 -109
  wait_window '^New budget template$' 10 >/dev/null || return 1
  sleep 0.3; type_text "Basic"; key Return; sleep 1.5
  click_in "$MAIN" 633 -74; sleep 0.8
  type_text "Staff"; key Tab; sleep 0.2; key ctrl+a; type_text "100"; key Tab; sleep 0.3
  click_in "$MAIN" -125 -74; sleep 1.5
  snap 07-budget-template
  # An imported proposal, for the plan.
  cp "$IMPORT_FILE" "$Home/import.docx"
  chown "$RUN_AS": "$Home/import.docx"
  click_in "$MAIN" $SIDEBAR_PROPOSAL_MAKER; sleep 1.5
  click_in "$MAIN" $RIBBON_IMPORT
  wait_window '^Import Existing Proposal$' 10 >/dev/null || return 1
  sleep 0.5; type_text "$Home/import.docx"; key Return
  sleep "${PREPARE_WAIT:-10}"
  snap 08-imported
  # Closed as a user closes it, so that everything is stored.
  "$PING" --name 'Quillora V1' --close-after 0.3 --duration 5 --quiet >/dev/null
  local I
  for I in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  stop_app
  if [ -n "${SHAPE_HTML:-}" ]; then
    sqlite3 "$Home/Quillora_Data/proposals.db" \
      "UPDATE proposals SET ContentHtml = CAST(readfile('$SHAPE_HTML') AS TEXT),
         ContentBytes = length(readfile('$SHAPE_HTML')), PreserveSourceFormatting = 0, ImportKind = '',
         ImportPlanJson = '' WHERE Title LIKE 'Helping%';" || return 1
  fi
  rm -rf "$OUT/$1/template"
  cp -a "$Home" "$OUT/$1/template"
  log "prepared the home at $1"
}

# ---- The actions ------------------------------------------------------------------------------

# The program started on a copy of the prepared home, signed in, on its Dashboard.
start_on_copy() {  # ACTION SIZE TRY
  SHOT_DIR="$OUT/$2/$1-$3"
  rm -rf "$SHOT_DIR"
  mkdir -p "$SHOT_DIR"
  cp -a "$OUT/$2/template" "$SHOT_DIR/home"
  start_app "$SHOT_DIR/home" "$SHOT_DIR/program.log"
  wait_window "$MAIN" 40 >/dev/null || return 1
  sleep 2.5
  snap 01-started
}
DB() { echo "$SHOT_DIR/home/Quillora_Data/proposals.db"; }

# Opens a proposal by its title in the "Open:" box, as a user picks it from the list.
# The start of the imported proposal's title, by which the actions on it choose it in "Open:":
# OPEN_TITLE, else IMPORT_TITLE, else read from the prepared home, else the corpus file's.
imported_title() {
  local Title=${OPEN_TITLE:-$IMPORT_TITLE}
  [ -n "$Title" ] || Title=$(sqlite3 "$SHOT_DIR/home/Quillora_Data/proposals.db" \
    "SELECT substr(Title, 1, 12) FROM proposals WHERE ImportedFrom != '' ORDER BY Id DESC LIMIT 1;" 2>/dev/null)
  echo "${Title:-Helping}"
}

open_proposal() {  # TITLE
  click_in "$MAIN" $SIDEBAR_PROPOSAL_MAKER; sleep 1.5
  click_in "$MAIN" $RIBBON_OPEN_COMBO; sleep 0.8
  type_text "$1"; key Return; sleep 3
}

# The end of the text of the open proposal, the cursor there.
to_text_end() {
  click_in "$MAIN" $EDITOR_PAGE; sleep 0.3; key ctrl+End; sleep 0.2
}

# A new proposal started from the template the picker's search lists first, as a user picks it.
start_from_template() {  # SEARCH
  click_in "$MAIN" $RIBBON_TEMPLATES
  wait_window '^Templates$' 10 >/dev/null || return 1
  sleep 1
  type_text "$1"; sleep 1
  snap 02-template-chosen
  click_in '^Templates$' $PICKER_START_NEW
  wait_window_gone '^Templates$' 10 || return 1
  sleep 4
  snap 03-template-started
}

# The open proposal's PDF export's save dialog, from the Export menu: the PDF entry is found by
# trying the menu's entries in their order.
open_pdf_save_dialog() {
  click_in "$MAIN" $RIBBON_EXPORT; sleep 0.8
  snap 03-menu
  key Down; sleep 0.2
  local Step Down
  for Step in $(seq 8); do
    snap "03-menu-$Step"
    key Return
    if wait_window '^Export as PDF' 3 >/dev/null; then break; fi
    window_id '^Proposal Too Short$' >/dev/null && return 1
    # Another format's dialog: closed, the menu opened again, one entry further down.
    key Escape; sleep 0.5
    click_in "$MAIN" $RIBBON_EXPORT; sleep 0.8
    for Down in $(seq $((Step + 1))); do key Down; sleep 0.1; done
  done
  wait_window '^Export as PDF' 2 >/dev/null
}
# A question before the write (placeholders, sample charts, an import not checked) answered Yes,
# as a user exports anyway.
answer_export_questions() {
  local Ask
  for Ask in 1 2 3 4; do
    wait_window '^(Unfilled Placeholders|Sample Figures in Charts|Pending Donor Requirements|Imported proposal not fully checked)$' 2 >/dev/null || break
    sleep 0.3; key Return
  done
}
# The open proposal exported as PDF to FILE, waited for until written. A proposal too short to
# export is refused before the save dialog: EXPORT_REFUSED says so.
EXPORT_REFUSED=""
export_pdf() {  # FILE
  EXPORT_REFUSED=""
  if ! open_pdf_save_dialog; then
    if window_id '^Proposal Too Short$' >/dev/null; then
      snap 11-too-short
      EXPORT_REFUSED="too short to export"
      key Return
    fi
    return 1
  fi
  sleep 0.5
  key ctrl+a; type_text "$1"; key Return
  answer_export_questions
  local I
  for I in $(seq 60); do [ -s "$1" ] && break; sleep 0.5; done
  sleep 2
  [ -s "$1" ]
}
# The pages of a PDF, by whichever reader is installed; nothing when none can read it.
pdf_pages() {  # FILE
  if command -v pdfinfo >/dev/null; then
    pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p'
  elif command -v mutool >/dev/null; then
    mutool info "$1" 2>/dev/null | sed -n 's/^Pages: *//p'
  fi
}

# ---- When the editor settles ---------------------------------------------------------------------
# Screenshots of SETTLE_AREA, TITLE_AREA and BAND_AREA taken one after the other until SECONDS
# have passed, each line of DIR/settle-NAME.tsv the milliseconds since the start and how many
# pixels of each changed since the shot before. A change of the page of no more than SETTLE_NOISE
# pixels is the text cursor's blink and is not counted (a line of text laid out changes
# thousands); any change of the band's words and pages is.
SETTLE_NOISE=60
SETTLE_PID=""
SETTLE_LOG=""
start_settle_watch() {  # NAME SECONDS
  SETTLE_LOG="$SHOT_DIR/settle-$1.tsv"
  local Id Place Crops=()
  Id=$(window_id "$MAIN") || return 1
  for Place in "$SETTLE_AREA" "$TITLE_AREA" "$BAND_AREA"; do
    local X Y
    read -r X Y < <(point_in "$Id" ${Place% * *})
    Crops+=("$(echo "$Place" | awk '{print $3"x"$4}')+$X+$Y")
  done
  (
    local Start Now Shot=0 Line Changed Part
    Start=$(date +%s%N)
    while :; do
      Now=$(( ($(date +%s%N) - Start) / 1000000 ))
      [ "$Now" -ge $(( $2 * 1000 )) ] && break
      Line=$Now
      for Part in 0 1 2; do
        import -window root -crop "${Crops[$Part]}" +repage "$SHOT_DIR/.settle-$Part-$((Shot % 2)).png" 2>/dev/null
        if [ "$Shot" -gt 0 ]; then
          Changed=$(compare -metric AE -fuzz 5% "$SHOT_DIR/.settle-$Part-$(((Shot + 1) % 2)).png" \
            "$SHOT_DIR/.settle-$Part-$((Shot % 2)).png" null: 2>&1 | awk '{print int($1)}')
          Line="$Line"$'\t'"${Changed:-0}"
        fi
      done
      [ "$Shot" -gt 0 ] && echo "$Line"
      Shot=$((Shot + 1))
    done
  ) >"$SETTLE_LOG" 2>/dev/null &
  SETTLE_PID=$!
}
finish_settle_watch() {
  [ -n "$SETTLE_PID" ] && wait "$SETTLE_PID"
  SETTLE_PID=""
}
# "settled S ms after START": from the first change of the title when START is from-title (the
# import's hand-over begins), else from the watch's start, which START names; "still changing"
# when the last change came in the watch's last two seconds.
settle_result() {  # SECONDS START
  [ -s "$SETTLE_LOG" ] || { echo "no settle watch"; return; }
  local FromTitle=""
  [ "$2" = from-title ] && FromTitle=1
  awk -v Noise="$SETTLE_NOISE" -v End="$(( $1 * 1000 ))" -v FromTitle="$FromTitle" -v Start="$2" '
    { if (Title == "" && $3 > 10) Title = $1
      if ($2 > Noise || $4 > 0) Last = $1 }
    END {
      if (FromTitle != "" && Title == "") { print "the title never changed"; exit }
      From = FromTitle != "" ? Title : 0
      if (Last == "") { print "nothing changed"; exit }
      if (Last > End - 2000) { printf "still changing at %d ms", Last; exit }
      printf "settled %d ms after %s", Last - From, (FromTitle != "" ? "the title showed (at " From " ms)" : Start)
      if (FromTitle == "" && Title != "") printf " (%d ms after the title showed)", Last - Title
    }' "$SETTLE_LOG"
}

# The imported proposal opened, its History shown and the restore of its first version asked:
# "Restore Version" waits for its Yes.
restore_first_version_asked() {
  open_proposal "$(imported_title)"
  click_in "$MAIN" $RIBBON_HISTORY
  wait_window 'Version History' 10 >/dev/null || { record "$Action" "$Size" "the History dialog did not open"; return 1; }
  sleep 1
  snap 02-history
  click_in 'Version History' $HISTORY_FIRST_CHECKBOX; sleep 0.4
  click_in 'Version History' $HISTORY_RESTORE
  wait_window '^Restore Version$' 10 >/dev/null || { record "$Action" "$Size" "the restore was not offered"; return 1; }
  sleep 0.5
  snap 03-restore-asked
}

run_action() {  # ACTION SIZE TRY
  local Action=$1 Size=$2 Try=$3 Note="" After=""
  log "$Action at $Size (run $3)"
  start_on_copy "$Action" "$Size" "$3" || { record "$Action" "$Size" "the program did not start"; stop_app; return; }
  case "$Action" in
    close|signout|savenow|openother)
      open_proposal Alpha
      to_text_end
      snap 02-alpha-open
      lock_db "$(DB)" || { stop_app; return; }
      case "$Action" in
        close)
          start_ping close --duration "$HOLD" --close-after 1.5
          type_text "word "
          Note="a word typed, the close asked 1 s later" ;;
        signout)
          start_ping signout --duration "$HOLD"
          type_text "word "; sleep 1
          click_in "$MAIN" $SIDEBAR_SIGN_OUT
          Note="a word typed, Sign Out clicked 1 s later" ;;
        openother)
          start_ping openother --duration "$HOLD"
          type_text "word "; sleep 1
          click_in "$MAIN" $RIBBON_OPEN_COMBO; sleep 0.8
          type_text "Beta"; key Return
          Note="a word typed, Beta chosen in Open: 1 s later" ;;
        savenow)
          # How long "Save now" waits depends on where the background saves, which retry every few
          # seconds, stand when it is clicked: the first run clicks as soon as the failure shows,
          # each further one a second later than the one before.
          type_text "word "
          local Delay
          Delay=$(( (Try - 1) % 5 ))
          if ! wait_for_save_failure 20; then
            record "$Action" "$Size" "the save failure was not shown (see 03-save-failed.png)"
            snap 03-save-failed; unlock_db; stop_app; return
          fi
          sleep "$Delay"
          snap 03-save-failed
          start_ping savenow --duration "$HOLD"
          click_in "$MAIN" $SAVE_FAILURE_SAVE_NOW
          Note="a word typed, Save now clicked ${Delay} s after the save failure showed" ;;
      esac ;;
    budget)
      open_proposal Beta
      click_in "$MAIN" $RIGHT_TAB_BUDGET; sleep 1
      click_in "$MAIN" $BUDGET_FIRST_TEMPLATE 1 2
      wait_window '^Budget Editor$' 10 >/dev/null || { record "$Action" "$Size" "the Budget Editor did not open"; stop_app; return; }
      sleep 1
      click_in '^Budget Editor$' $BUDGET_EDITOR_TOTAL; key ctrl+a; type_text "1000"; key Tab; sleep 0.5
      snap 02-budget-editor
      lock_db "$(DB)" || { stop_app; return; }
      start_ping budget --duration "$HOLD"
      click_in '^Budget Editor$' $BUDGET_EDITOR_SAVE
      Note="total set to 1000 in the Budget Editor, Save clicked" ;;
    plantick)
      open_proposal "$(imported_title)"
      sleep 2
      snap 02-imported-open
      local Id Ax Ay
      Id=$(window_id "$MAIN")
      read -r Ax Ay < <(point_in "$Id" $IMPORTED_HEADING)
      local Before
      Before=$(toplevel_windows)
      xdotool mousemove "$Ax" "$Ay"; sleep 0.2; xdotool click 3; sleep 1
      snap 03-menu
      if [ "$(toplevel_windows)" = "$Before" ]; then
        record "$Action" "$Size" "the editor's menu did not open (see 03-menu.png)"; stop_app; return
      fi
      lock_db "$(DB)" || { stop_app; return; }
      start_ping plantick --duration "$HOLD"
      read -r Mx My <<<"$MENU_MARK_CHECKED"
      xdotool mousemove $((Ax + Mx)) $((Ay + My)); sleep 0.15; xdotool click 1
      Note="\"Mark this section as checked\" on an imported section" ;;
    restore)
      open_proposal Beta
      click_in "$MAIN" $RIBBON_HISTORY
      wait_window 'Version History' 10 >/dev/null || { record "$Action" "$Size" "the History dialog did not open"; stop_app; return; }
      sleep 1
      click_in 'Version History' $HISTORY_FIRST_CHECKBOX; sleep 0.4
      click_in 'Version History' $HISTORY_RESTORE
      wait_window '^Restore Version$' 10 >/dev/null || { record "$Action" "$Size" "the restore was not offered"; stop_app; return; }
      sleep 0.5
      snap 02-restore-asked
      lock_db "$(DB)" || { stop_app; return; }
      start_ping restore --duration "$HOLD"
      key Return
      Note="Yes to \"Restore Version\" in the History dialog" ;;
    reopen)
      open_proposal Alpha
      snap 02-alpha-open
      start_ping reopen --duration "$HOLD"
      click_in "$MAIN" $RIBBON_OPEN_COMBO; sleep 0.8
      type_text "${IMPORT_TITLE:-$(imported_title)}"
      start_settle_watch reopen "$HOLD"
      key Return
      Note="the imported $(basename "$IMPORT_FILE") chosen in Open: while Alpha is open"
      After=Type ;;
    back-to-few)
      open_proposal "$(imported_title)"
      sleep 5
      snap 02-long-plan
      start_ping back-to-few --duration "$HOLD"
      click_in "$MAIN" $RIBBON_OPEN_COMBO; sleep 0.8
      type_text "Alpha"; key Return
      sleep 0.3; snap 03-few-rows
      Note="Alpha chosen in Open: while the imported $(basename "$IMPORT_FILE") is open" ;;
    preview)
      open_proposal "$(imported_title)"
      sleep 5
      snap 02-opened
      start_ping preview --duration "$HOLD"
      click_in "$MAIN" $RIBBON_PREVIEW
      sleep 0.4; snap 03-preview-asked
      Note="Preview clicked on the imported $(basename "$IMPORT_FILE")" ;;
    export)
      open_proposal "$(imported_title)"
      sleep 5
      snap 02-opened
      if ! open_pdf_save_dialog; then
        if window_id '^Proposal Too Short$' >/dev/null; then
          snap 03-too-short
          record "$Action" "$Size" "the imported $(basename "$IMPORT_FILE") is too short to export (see 03-too-short.png)"
        else
          record "$Action" "$Size" "the PDF save dialog did not open"
        fi
        stop_app; return
      fi
      sleep 0.5
      key ctrl+a; type_text "$SHOT_DIR/home/exported.pdf"
      snap 04-save-asked
      start_ping export --duration "$HOLD"
      start_settle_watch export "$HOLD"
      key Return
      answer_export_questions
      # While the file is written, and once the toast says it is.
      sleep 0.5; snap 05-writing
      sleep 3; snap 06-written
      Note="the imported $(basename "$IMPORT_FILE") exported as PDF, Return in the save dialog"
      After="Pdf=$SHOT_DIR/home/exported.pdf" ;;
    template-type|template-move)
      open_proposal Alpha
      local Search="${TYPE_TEMPLATE:-EU Concept Note (PRAG)}"
      [ "$Action" = template-move ] && Search="Ford Foundation Letter of Inquiry"
      start_from_template "$Search" || { record "$Action" "$Size" "no proposal was started from \"$Search\" (see 02-template-chosen.png)"; stop_app; return; }
      if [ "$Action" = template-type ]; then
        to_text_end
        start_ping "$Action" --duration "$HOLD"
        start_settle_watch "$Action" "$HOLD"
        type_text " More."
        Note="\"$Search\" started from the picker, \" More.\" typed at the end of its text"
      else
        local Id Sx Sy Tx Ty Step
        Id=$(window_id "$MAIN")
        read -r Sx Sy < <(point_in "$Id" $SECTIONS_FIFTH_HANDLE)
        read -r Tx Ty < <(point_in "$Id" $SECTIONS_FIRST_HANDLE)
        # Dropped in the upper part of the first row: before it.
        Ty=$((Ty - 6))
        start_ping "$Action" --duration "$HOLD"
        start_settle_watch "$Action" "$HOLD"
        xdotool mousemove "$Sx" "$Sy"; sleep 0.2
        xdotool mousedown 1; sleep 0.2
        for Step in 5 10 20 40 60 80; do xdotool mousemove "$Sx" $((Sy - Step)); sleep 0.1; done
        xdotool mousemove "$Tx" "$Ty"; sleep 0.3
        xdotool mousemove "$Tx" $((Ty + 1)); sleep 0.3
        snap 04-dragging
        xdotool mouseup 1
        Note="\"$Search\" started from the picker, \"Funding request\" dragged above \"Organization overview\""
      fi
      After="Pdf=$SHOT_DIR/home/template.pdf" ;;
    resize)
      open_proposal "$(imported_title)"
      sleep 3
      snap 02-opened
      local Wid W H
      Wid=$(window_id "$MAIN")
      read -r W H < <(xdotool getwindowgeometry "$Wid" | awk '/Geometry/{split($2, S, "x"); print S[1], S[2]}')
      start_ping resize --duration "$HOLD"
      start_settle_watch resize "$HOLD"
      local Step
      # No narrower than the program's minimum size, which no window manager holds it to here.
      local Min
      Min=$(xprop -id "$Wid" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by.*/\1/p')
      if [ -n "${RESIZE_TO:-}" ]; then
        local To Sizes
        IFS=, read -r -a Sizes <<<"$RESIZE_TO"
        for To in "${Sizes[@]}"; do
          xdotool windowsize "$Wid" "${To%x*}" "${To#*x}"; sleep 2
          snap "03-resized-$To"
        done
        xdotool windowsize "$Wid" "$W" "$H"; sleep 2
        snap 04-back
        Note="the window made ${RESIZE_TO//,/ then } from ${W}x${H}, then ${W}x${H} again, on the imported $(basename "$IMPORT_FILE")"
      else
        for Step in 1 2 3; do
          local To=$((W - Step * 30))
          [ -n "$Min" ] && [ "$To" -lt "$Min" ] && To=$Min
          xdotool windowsize "$Wid" "$To" "$H"; sleep 0.3
        done
        sleep 1.5; snap 03-narrower
        xdotool windowsize "$Wid" "$W" "$H"; sleep 2
        snap 04-wide-again
        Note="the window made up to 90 px narrower in three steps, no further than its minimum size, then wide again, on the imported $(basename "$IMPORT_FILE")"
      fi ;;
    restore-imported)
      restore_first_version_asked || { stop_app; return; }
      start_ping restore-imported --duration "$HOLD"
      start_settle_watch restore-imported "$HOLD"
      key Return
      Note="Yes to \"Restore Version\" of the imported $(basename "$IMPORT_FILE")" ;;
    reopen-restored)
      # The imported file's untouched text (its first version) made the proposal's, then the
      # proposal opened again: the reopen of the whole imported text.
      restore_first_version_asked || { stop_app; return; }
      key Return
      wait_window '^Restored$' 30 >/dev/null || { record "$Action" "$Size" "the restore was not said done"; stop_app; return; }
      sleep 3
      # Closed as a user closes it and started again, as every action starts.
      "$PING" --name 'Quillora V1' --close-after 0.3 --duration 5 --quiet >/dev/null
      local I
      for I in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
      stop_app
      start_app "$SHOT_DIR/home" "$SHOT_DIR/program-again.log"
      wait_window "$MAIN" 40 >/dev/null || { record "$Action" "$Size" "the program did not start again"; stop_app; return; }
      sleep 2.5
      open_proposal Alpha
      snap 04-alpha-open
      start_ping reopen-restored --duration "$HOLD"
      click_in "$MAIN" $RIBBON_OPEN_COMBO; sleep 0.8
      type_text "Helping"; key Return
      Note="the untouched import of $(basename "$IMPORT_FILE") restored, then chosen in Open: while Alpha is open" ;;
    pin)
      open_proposal Beta
      click_in "$MAIN" $RIBBON_HISTORY
      wait_window 'Version History' 10 >/dev/null || { record "$Action" "$Size" "the History dialog did not open"; stop_app; return; }
      sleep 1
      click_in 'Version History' $HISTORY_FIRST_CHECKBOX; sleep 0.4
      snap 02-version-checked
      lock_db "$(DB)" || { stop_app; return; }
      start_ping pin --duration "$HOLD"
      click_in 'Version History' $HISTORY_PIN
      Note="Pin/Unpin clicked in the History dialog" ;;
    history|history-typed)
      open_proposal Beta
      [ "$Action" = history-typed ] && { to_text_end; type_text "word "; sleep 0.3; }
      snap 02-beta-open
      lock_db "$(DB)" || { stop_app; return; }
      start_ping "$Action" --duration "$HOLD"
      click_in "$MAIN" $RIBBON_HISTORY
      Note="History clicked"
      [ "$Action" = history-typed ] && Note="a word typed, History clicked" ;;
    import)
      local Name
      Name="import.${ACTION_IMPORT_FILE##*.}"
      cp "$ACTION_IMPORT_FILE" "$SHOT_DIR/home/$Name"
      chown "$RUN_AS": "$SHOT_DIR/home/$Name"
      click_in "$MAIN" $SIDEBAR_PROPOSAL_MAKER; sleep 1.5
      click_in "$MAIN" $RIBBON_IMPORT
      wait_window '^Import Existing Proposal$' 10 >/dev/null || { record "$Action" "$Size" "the Import box did not open"; stop_app; return; }
      sleep 0.5; type_text "$SHOT_DIR/home/$Name"
      snap 02-import-asked
      start_ping import --duration "$HOLD"
      start_settle_watch import "$HOLD"
      key Return
      Note="$(basename "$ACTION_IMPORT_FILE") imported, Return in the Import box" ;;
    ro-dashboard|ro-funders|ro-maker)
      click_in "$MAIN" $SIDEBAR_PROFILE; sleep 2
      chmod -R a-w "$SHOT_DIR/home/Quillora_Data"
      snap 02-read-only
      start_ping "$Action" --duration "$HOLD"
      case "$Action" in
        ro-dashboard) click_in "$MAIN" $SIDEBAR_DASHBOARD; Note="data folder read-only, Dashboard clicked" ;;
        ro-funders) click_in "$MAIN" $SIDEBAR_FUNDERS; Note="data folder read-only, Funders clicked" ;;
        ro-maker) click_in "$MAIN" $SIDEBAR_PROPOSAL_MAKER; Note="data folder read-only, Proposal Maker clicked" ;;
      esac ;;
    *)
      log "unknown action $Action"; stop_app; return ;;
  esac
  finish_ping
  snap 09-after
  if [ -n "$SETTLE_PID" ]; then
    finish_settle_watch
    local From="the Return"
    case "$Action" in
      import) From=from-title ;;
      template-type) From="the typing" ;;
      template-move) From="the press" ;;
      resize) From="the first resize" ;;
    esac
    Note="$Note; $(settle_result "$HOLD" "$From")"
  fi
  case "$After" in
    Type)
      # Writable once settled: a word typed at the end of the text shows.
      to_text_end; type_text " Typed"; sleep 1.5
      snap 10-typed ;;
    Pdf=*)
      local Pdf=${After#Pdf=}
      if [ "$Action" = template-move ]; then
        # The Contents page, the second sheet, with its rows' page numbers.
        local Id Ex Ey
        Id=$(window_id "$MAIN")
        read -r Ex Ey < <(point_in "$Id" $EDITOR_PAGE)
        xdotool mousemove "$Ex" "$Ey"; sleep 0.2
        xdotool click 1; sleep 0.3; xdotool key ctrl+Home; sleep 0.5
        xdotool click --repeat 20 --delay 60 5; sleep 1
        snap 10-contents
      fi
      # When the export's file was last written, from the moment the pinging began (just before
      # the save dialog's Return): how long the export took as the user waits for it.
      if [ "$Action" = export ] && [ -s "$Pdf" ] && [ -n "$PING_STARTED_NS" ]; then
        Note="$Note; the PDF last written $(( ($(stat -c %.9Y "$Pdf" | tr -d .) - PING_STARTED_NS) / 1000000 )) ms after the pinging began"
      fi
      if [ ! -s "$Pdf" ]; then
        export_pdf "$Pdf" || Note="$Note; the PDF export was not written${EXPORT_REFUSED:+ ($EXPORT_REFUSED)}"
      fi
      snap 11-exported
      [ -s "$Pdf" ] && Note="$Note; the PDF has $(pdf_pages "$Pdf") pages" ;;
  esac
  local Ended
  Ended=$(sed -n 's/^ended: //p' "$PING_LOG")
  case "$Ended" in *destroyed*) Note="$Note; the window went" ;; esac
  grep -q '^still_unanswered_ms=[1-9]' "$PING_LOG" && Note="$Note; still not answering at the end"
  record "$Action" "$Size" "$Note"
  unlock_db
  chmod -R u+w "$SHOT_DIR/home/Quillora_Data" 2>/dev/null
  stop_app
}

# ---- The run -----------------------------------------------------------------------------------

cleanup() {
  unlock_db
  [ -n "$PING_PID" ] && kill "$PING_PID" 2>/dev/null
  [ -n "$SETTLE_PID" ] && kill "$SETTLE_PID" 2>/dev/null
  stop_app
  stop_xvfb
}
trap cleanup EXIT
trap 'exit 130' INT TERM

IFS=, read -r -a SIZE_LIST <<<"$SIZES"
IFS=, read -r -a ACTION_LIST <<<"$ACTIONS"
for Size in "${SIZE_LIST[@]}"; do
  set_points "$Size" || continue
  start_xvfb "$Size"
  log "screen $Size on $DISPLAY"
  if [ -d "$OUT/$Size/template" ] && [ "$REUSE_HOME" = 1 ]; then
    log "using the home prepared before in $OUT/$Size/template"
  else
    prepare_home "$Size" || { log "the home could not be prepared at $Size; see $OUT/$Size/prepare"; stop_app; stop_xvfb; continue; }
  fi
  for Action in "${ACTION_LIST[@]}"; do
    [ "$Action" = prepare ] && continue
    for Try in $(seq "$REPEAT"); do run_action "$Action" "$Size" "$Try"; done
  done
  stop_xvfb
done

{
  echo "| action | screen | longest no answer (ms) | longest between answers (ms) | notes |"
  echo "|---|---|---|---|---|"
  while IFS=$'\t' read -r A S Ms Between N; do
    echo "| $A | $S | $Ms | $Between | $N |"
  done <"$RESULTS"
} >"$OUT/results.md"
cat "$OUT/results.md"
echo "screenshots and ping logs: $OUT"
