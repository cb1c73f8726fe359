#!/usr/bin/env bash
# One running Tovra per preferences folder, with the real executable on a private X server: a
# lock another user takes on the folder keeps nobody from running; a second start on the same
# folder brings up the first's search window, says so on standard error, exits 0 and changes
# nothing, while the first keeps its hot key, also after "stale" lock files are removed; a start
# while the first is stopped (SIGSTOP) ends at once all the same; a second start that cannot reach
# the first says so and exits non-zero. Once the first is killed with SIGKILL, a new start runs. A
# start with sudo -E on a user's folder is refused the same way and brings up the user's copy.
# Where no lock can be had at all, Tovra says so and runs.
#
#   single_copy_test.sh TOVRA OUT_DIR
set -uo pipefail

tovra=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_lib.sh"

rm -rf "$out"
mkdir -p "$out/config"
log="$out/single-copy-test.log"
: >"$log"
export XDG_CONFIG_HOME="$out/config"
# The user's runtime folder, private as a login makes it: the running copy listens there.
mkdir -m 0700 "$out/runtime"
export XDG_RUNTIME_DIR="$out/runtime"

first_pid="" third_pid="" squatter_pid="" XVFB_PID=""
cleanup() { stop_processes "$first_pid" "$third_pid" "$squatter_pid" "$XVFB_PID"; }
trap cleanup EXIT

note() { echo "$*" | tee -a "$log"; }
fail() { note "FAIL: $*"; exit 1; }
pass() { note "ok: $*"; }

for tool in Xvfb xdpyinfo xdotool xwininfo timeout; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done
[ -x "$tovra" ] || fail "no Tovra at $tovra"
start_xvfb 1024x768 || fail "Xvfb did not start"

search_up() {
  local w
  w=$(window_named "Tovra! Web Search" "$1") && is_viewable "$w" && has_focus "$w"
}
search_down() { local w; w=$(window_named "Tovra! Web Search" "$1") && ! is_viewable "$w"; }

# The hot key is registered once the Open event has run; until then a press does nothing.
answers_hot_key() {
  local pid=$1
  for _ in 1 2 3 4 5; do
    kill -0 "$pid" 2>/dev/null || return 1
    xdotool key F3
    if wait_until 3 search_up "$pid"; then
      xdotool key Escape
      wait_until 3 search_down "$pid"
      return
    fi
  done
  return 1
}

folder_state() { (cd "$XDG_CONFIG_HOME" && find . -printf '%p %s %T@ %m\n' | sort); }

# Runs a program as user nobody in the place of the (background) shell that calls it, so that $!
# is the program's own process.
exec_as_nobody() { exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
nobody_can_run() { setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$tovra" -a -r "$1" -a -x "$1"; }

# Another user who may read the folder (as ~/.config often is) locks it first.
if [ "$(id -u)" != 0 ]; then
  note "skipped: a lock by another user needs root"
elif ! nobody_can_run "$XDG_CONFIG_HOME"; then
  note "skipped: nobody cannot reach $tovra or $XDG_CONFIG_HOME"
else
  exec_as_nobody flock --no-fork "$XDG_CONFIG_HOME" sleep 600 &
  squatter_pid=$!
  locked_by_another() { ! flock -n "$XDG_CONFIG_HOME" true; }
  wait_until 3 locked_by_another || fail "nobody did not lock $XDG_CONFIG_HOME"
fi

"$tovra" >"$out/first.log" 2>&1 &
first_pid=$!
answers_hot_key "$first_pid" || fail "the first Tovra does not answer F3 (it said \"$(cat "$out/first.log")\")"
[ -n "$squatter_pid" ] && pass "a lock another user holds on the preferences folder keeps no Tovra from running"
stop_processes "$squatter_pid"
squatter_pid=""
before=$(folder_state)

# A second start, with any command before it ($@); it must say that Tovra runs and change nothing.
second_start_is_refused() {
  timeout 10 "$@" "$tovra" >"$out/second.out" 2>"$out/second.err"
  status=$?
  [ "$status" = 0 ] || fail "the second start ended with status $status (124: still running after 10 s)"
  grep -qx "Tovra is already running." "$out/second.err" ||
    fail "the second start said \"$(cat "$out/second.err")\" on standard error"
  [ "$(folder_state)" = "$before" ] || fail "the second start changed the preferences folder"
}

# Run by the user who runs the first, the second start also brings up the first's search window.
second_start_brings_up_the_first() {
  second_start_is_refused
  wait_until 3 search_up "$first_pid" || fail "the second start did not bring up the first's search window"
  xdotool key Escape
  wait_until 3 search_down "$first_pid" || fail "the search window brought up by a second start does not go"
}

second_start_brings_up_the_first
pass "a second start on the same folder brings up the first's search window, says \"Tovra is already running.\", exits 0, changes nothing"

# People remove lock files they take for stale; the running copy must still be found.
find "$XDG_CONFIG_HOME" -mindepth 1 -name '*.lock' -delete
before=$(folder_state)
second_start_brings_up_the_first
pass "removing lock files from the folder lets no second copy in"

# A copy that does not answer holds no second start up.
kill -STOP "$first_pid"
started=$(date +%s%N)
second_start_is_refused
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
kill -CONT "$first_pid"
[ "$elapsed" -lt 3000 ] || fail "a second start took $elapsed ms while the first was stopped"
wait_until 3 search_up "$first_pid" || fail "once it runs again, the stopped copy does not bring up its search window"
xdotool key Escape
wait_until 3 search_down "$first_pid" || fail "the search window of the copy that was stopped does not go"
pass "a second start while the first is stopped ends in $elapsed ms; the first comes up once it runs again"

answers_hot_key "$first_pid" || fail "after the second start the first Tovra no longer answers F3"
pass "the first Tovra keeps running and answering the hot key"

# The way to the first removed by hand: a second start that cannot reach it must not pass for one
# that did, nor run.
[ -S "$(echo "$XDG_RUNTIME_DIR"/tovra-*)" ] || fail "the running copy has no socket in $XDG_RUNTIME_DIR"
rm "$XDG_RUNTIME_DIR"/tovra-*
before=$(folder_state)
timeout 10 "$tovra" >"$out/second.out" 2>"$out/second.err"
status=$?
[ "$status" != 0 ] && [ "$status" != 124 ] || fail "a second start that reached nobody ended with status $status"
grep -q "could not be asked" "$out/second.err" ||
  fail "a second start that reached nobody said \"$(cat "$out/second.err")\" on standard error"
[ "$(folder_state)" = "$before" ] || fail "the second start changed the preferences folder"
answers_hot_key "$first_pid" || fail "the first Tovra no longer answers F3"
pass "a second start that cannot reach the first says so and exits with status $status"

kill -9 "$first_pid"
wait "$first_pid" 2>/dev/null
first_pid=""
"$tovra" >"$out/third.log" 2>&1 &
third_pid=$!
answers_hot_key "$third_pid" || fail "a start after the first was killed does not run and answer F3"
pass "after the running copy is killed with SIGKILL, a new start runs and has the hot key"
stop_processes "$third_pid"
third_pid=""

# The user runs Tovra on their folder; the same start with sudo -E (root, the user's environment)
# is a second start on that folder.
users_config="$out/nobody-config"
users_runtime="$out/nobody-runtime"
mkdir -p "$users_config"
mkdir -m 0700 "$users_runtime"
chown 65534:65534 "$users_config" "$users_runtime" 2>/dev/null
if [ "$(id -u)" != 0 ]; then
  note "skipped: a start with sudo needs root"
elif ! nobody_can_run "$users_config"; then
  note "skipped: nobody cannot reach $tovra or $users_config"
else
  XDG_CONFIG_HOME="$users_config" XDG_RUNTIME_DIR="$users_runtime" exec_as_nobody "$tovra" >"$out/users.log" 2>&1 &
  third_pid=$!
  answers_hot_key "$third_pid" ||
    fail "Tovra run by nobody does not answer F3 (it said \"$(cat "$out/users.log")\")"
  XDG_CONFIG_HOME="$users_config" XDG_RUNTIME_DIR="$users_runtime" timeout 10 "$tovra" \
    >"$out/sudo.out" 2>"$out/sudo.err"
  status=$?
  [ "$status" = 0 ] && grep -qx "Tovra is already running." "$out/sudo.err" ||
    fail "the start with sudo ended with status $status and said \"$(cat "$out/sudo.err")\""
  wait_until 3 search_up "$third_pid" || fail "the start with sudo did not bring up the user's search window"
  pass "a start with sudo -E on a user's folder is refused and brings up the user's copy"
  stop_processes "$third_pid"
  third_pid=""
fi

# A preferences "folder" that is a file: no lock can be had there.
: >"$out/not-a-folder"
XDG_CONFIG_HOME="$out/not-a-folder" "$tovra" >"$out/unlocked.out" 2>"$out/unlocked.err" &
third_pid=$!
answers_hot_key "$third_pid" || fail "without a lock Tovra does not run and answer F3"
grep -q "cannot lock its preferences folder" "$out/unlocked.err" ||
  fail "without a lock Tovra said \"$(cat "$out/unlocked.err")\" on standard error"
pass "where no lock can be had, Tovra says so on standard error and runs"

note "PASS"
