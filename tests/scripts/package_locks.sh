#!/usr/bin/env bash
# The package step of scripts/lib.sh ($1): it goes on at once when no other
# process holds a package manager's lock, waits while one does, and names the
# holder when the lock outlasts the wait. A lock of the test's own stands in.
set -euo pipefail
source "$1"
dir=$(mktemp -d)
holder=
trap 'kill "$holder" 2>/dev/null || true; rm -rf "$dir"' EXIT
lock=$dir/lock-frontend
: >"$lock"
fail() {
  echo "FAIL: $*"
  exit 1
}
hold() {  # SECONDS: a process that holds the lock that long, as apt does (in itself); its pid in $holder
  perl -e 'open(my $f, ">", $ARGV[0]) or die; flock($f, 2) or die; sleep $ARGV[1]' "$lock" "$1" &
  holder=$!
  until [ -n "$(lock_holders "$lock")" ]; do
    kill -0 "$holder" 2>/dev/null || fail "the lock could not be taken"
    sleep 0.05
  done
}

wait_for_locks 5 "$dir/absent" "$lock" 2>"$dir/err" || fail "no lock held, yet: $(cat "$dir/err")"
[ ! -s "$dir/err" ] || fail "no lock held, yet: $(cat "$dir/err")"

hold 30
if wait_for_locks 1 "$dir/absent" "$lock" 2>"$dir/err"; then fail "went on while the lock was held"; fi
grep -qxF "still held after 1 s: $lock held by process $holder (perl) (run again once it is done)" "$dir/err" ||
  fail "the holder not named: $(cat "$dir/err")"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=

hold 1
wait_for_locks 30 "$lock" 2>"$dir/err" || fail "the lock let go, yet: $(cat "$dir/err")"
[ -z "$(lock_holders "$lock")" ] || fail "went on while the lock was held"
grep -qxF "== waiting up to 30 s for another package manager: $lock held by process $holder (perl)" "$dir/err" ||
  fail "the wait not said: $(cat "$dir/err")"
wait "$holder"
holder=
echo "waits for a held lock and names its holder"
