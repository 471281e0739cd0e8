#!/usr/bin/env bash
# The thread-sanitizer run's rerun rule (scripts/sanitize): a failed test runs once more only when
# the sanitizer runtime's own check is all the failure it printed, and the log keeps the first
# run's output. Tried on small ctest logs written here.
set -euo pipefail
source "$(dirname "$0")/../../scripts/sanitize"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILED=0

# One test's block of a ctest log: its number, name, "Passed" or "Failed", then its output.
block() {
  local Number="$1" Name="$2" Outcome="$3" Output="$4"
  printf '%s/9 Testing: %s\n%s/9 Test: %s\nCommand: "test_base" "--gtest_filter=%s"\nOutput:\n' \
    "$Number" "$Name" "$Number" "$Name" "$Name"
  printf -- '----------------------------------------------------------\n%s\n<end of output>\n' "$Output"
  printf 'Test time =   1.00 sec\n----------------------------------------------------------\n'
  printf 'Test %s.\n"%s" end time: Jan 1 00:00 UTC\n----------------------------------------------------------\n\n' \
    "$Outcome" "$Name"
}

CHECK='ThreadSanitizer: CHECK failed: sanitizer_thread_registry.cpp:189 "((tctx->status)) == ((ThreadStatusInvalid))" (0x3, 0x0) (tid=4242)
    #0 __tsan::CheckUnwind() tsan_rtl.cpp:627 (libtsan.so.2+0x90ff9)
    #1 __sanitizer::CheckFailed(char const*, int, char const*, unsigned long long, unsigned long long) (libtsan.so.2+0xb3cdf)'
RUN='[ RUN      ] DownloadTest.RemovalThatFailsOrHangs'
ASSERTION='tests/core/ai_model_download_test.cpp:211: Failure
Expected: (Clock.elapsed()) < (5000), actual: 7012 vs 5000'
WARNING='==================
WARNING: ThreadSanitizer: data race (pid=4242)
  Write of size 8 at 0x7b0400000010 by thread T3:'
RUNTIME_CRASH='ThreadSanitizer:DEADLYSIGNAL
==4242==ERROR: ThreadSanitizer: SEGV on unknown address 0x000000000010 (pc 0x7f00 bp 0x7f00 sp 0x7f00 T4242)
    #0 __sanitizer::ThreadRegistry::CreateThread(unsigned long, bool, unsigned int, void*) (libtsan.so.2+0xb9a10)'

# name | expected answer | the log's blocks
expect() {
  local Name="$1" Expected="$2" Log="$WORK/$1.log" Answer
  cat >"$Log"
  if only_runtime_checks_failed "$Log"; then Answer=rerun; else Answer=fail; fi
  if [[ "$Answer" != "$Expected" ]]; then
    echo "FAILED: $Name: expected $Expected, got $Answer; classified as:"
    classify_failures "$Log"
    FAILED=1
  fi
}

{ block 1 A.Passes Passed "[ OK ]"; block 2 A.Stopped Failed "$RUN
$CHECK"; } | expect check-alone rerun
block 1 A.Stopped Failed "$RUN
$ASSERTION
$CHECK" | expect check-after-an-assertion fail
block 1 A.Stopped Failed "$RUN
$CHECK
[  FAILED  ] DownloadTest.RemovalThatFailsOrHangs (12 ms)" | expect check-and-a-failed-test fail
block 1 A.Stopped Failed "$RUN
$WARNING
$CHECK" | expect check-and-a-report fail
block 1 A.Crashed Failed "$RUN
$RUNTIME_CRASH" | expect runtime-crash-without-check fail
block 1 A.Crashed Failed "$RUN" | expect silent-failure fail
{ block 1 A.Stopped Failed "$RUN
$CHECK"; block 2 A.Asserts Failed "$ASSERTION"; } | expect one-of-two-failed-otherwise fail
block 1 A.Passes Passed "$CHECK" | expect nothing-failed fail

# The rerun's log: the first run's blocks, then the second run's.
mkdir -p "$WORK/build/Testing/Temporary"
block 1 A.Stopped Failed "first run: $CHECK" >"$WORK/build/Testing/Temporary/LastTest.log"
ctest() { block 1 A.Stopped Passed "second run" >Testing/Temporary/LastTest.log; }
(cd "$WORK/build" && rerun_failed_keeping_first_log Testing/Temporary/LastTest.log) || {
  echo "FAILED: a passing second run did not pass"
  FAILED=1
}
KEPT="$(cat "$WORK/build/Testing/Temporary/LastTest.log")"
if [[ "$KEPT" != *"first run: ThreadSanitizer: CHECK failed"*"second run"* ]]; then
  echo "FAILED: the log does not hold both runs in order:"
  echo "$KEPT"
  FAILED=1
fi
ctest() { block 1 A.Stopped Failed "second run" >Testing/Temporary/LastTest.log; return 8; }
if (cd "$WORK/build" && rerun_failed_keeping_first_log Testing/Temporary/LastTest.log); then
  echo "FAILED: a failing second run passed"
  FAILED=1
fi

exit "$FAILED"
