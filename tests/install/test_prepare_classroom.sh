#!/usr/bin/env bash
# A classroom folder holds what the classroom programs read and nothing of
# the examiner's, and preparing it again keeps the address linkconf stored.
#   test_prepare_classroom.sh INSTALL_DIR
set -euo pipefail

install=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The examiner's computer holds a prepared work folder; the classroom one is
# prepared beside it, named only by EXAM_ROOT.
"$install/prepare-workdir" "$scratch/examiner" > /dev/null
EXAM_ROOT="$scratch/classroom" "$install/prepare-classroom" > "$scratch/out"

listing=$(cd "$scratch/classroom" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[ "$listing" = "./Readme_test.txt ./Temp ./set.tst " ] || fail "classroom folder holds: $listing"
[ "$(cat "$scratch/classroom/set.tst")" = "127.0.0.1       " ] || fail "set.tst: '$(cat "$scratch/classroom/set.tst")'"
grep -q "^Classroom folder ready: $scratch/classroom$" "$scratch/out" || fail "output: $(cat "$scratch/out")"

# The closing lines say how to start the built programs: the folder and the
# port are named when they are not the programs' defaults, so that a program
# started as told finds them.
built=$(cd "$install/.." && pwd)/build
expect_start() { # label, expected prefix, then the environment and arguments
  local label=$1 prefix=$2
  shift 2
  env "$@" > "$scratch/start"
  grep -qxF "Start ${prefix}$built/linkconf/linkconf to enter the examiner's computer's address," "$scratch/start" \
    && grep -qxF "then ${prefix}$built/tester/tester for the student." "$scratch/start" \
    || fail "$label: $(cat "$scratch/start")"
}
expect_start "defaults" "" -u EXAM_PORT EXAM_ROOT="$scratch/classroom" "$install/prepare-classroom"
expect_start "port 1001" "" EXAM_PORT=1001 EXAM_ROOT="$scratch/classroom" "$install/prepare-classroom"
expect_start "another port" "EXAM_PORT=5001 " EXAM_PORT=5001 EXAM_ROOT="$scratch/classroom" "$install/prepare-classroom"
expect_start "another folder and port" "EXAM_ROOT=$scratch/other EXAM_PORT=5001 " \
  EXAM_PORT=5001 EXAM_ROOT="$scratch/classroom" "$install/prepare-classroom" "$scratch/other"

# linkconf stored the examiner's address; a second preparation keeps it.
printf '%-16s' '10.0.0.5' > "$scratch/classroom/set.tst"
"$install/prepare-classroom" "$scratch/classroom" > /dev/null
[ "$(cat "$scratch/classroom/set.tst")" = "10.0.0.5        " ] || fail "address overwritten"

# The examiner's folder has the classroom programs' files too, for a trial.
for f in Readme_test.txt set.tst Temp bdtester.mdb server.set vedom.set; do
  [ -e "$scratch/examiner/$f" ] || fail "examiner's folder lacks $f"
done
echo "ok"
