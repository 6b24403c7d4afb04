#!/usr/bin/env bash
# Checks that scripts/install-deps.sh rides out a busy package manager: a
# second process holds one of apt's locks while install-deps.sh installs a
# small missing package ("hello", which nothing depends on; it is removed
# first, and left installed or not as it was found). Where the lock is let go
# after a few seconds, install-deps.sh must say once that it waits, naming
# the holder, and succeed; where it is held past the wait, it must fail with
# apt's message and install nothing. Skips, saying why, where it cannot take
# the locks.
# Usage: scripts/test-apt-lock.sh
set -euo pipefail
cd "$(dirname "$0")/.."

skip() { echo "test-apt-lock: skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "taking the package manager's locks needs root"
{ command -v apt-get && command -v dpkg; } >/dev/null || skip "no apt or dpkg"

pkg=hello
installed() { dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; }
remove_pkg() {
  if installed; then
    apt-get remove -y -qq -o DPkg::Lock::Timeout=300 "$pkg" >/dev/null
  fi
}

bash scripts/install-deps.sh python3 # the lock holder
work=$(mktemp -d)
holder=""
was_installed=""
installed && was_installed=1

release() {
  if [ -n "$holder" ]; then
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    holder=""
  fi
}
cleanup() {
  release
  if [ -n "$was_installed" ]; then
    installed || bash scripts/install-deps.sh "$pkg" >/dev/null
  else
    remove_pkg
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "test-apt-lock: FAILED: $*"
  [ -f "$work/out" ] && sed 's/^/  | /' "$work/out"
  exit 1
}

# hold FILE SECONDS: a second process takes the kind of lock apt and dpkg
# take (fcntl, which flock(1) does not conflict with) on FILE, behind any
# other holder, and keeps it SECONDS.
hold() {
  : >"$work/held"
  python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(float(sys.argv[2]))
' "$1" "$2" >"$work/held" &
  holder=$!
  local i
  for ((i = 0; i < 3000; i++)); do
    [ -s "$work/held" ] && return 0
    kill -0 "$holder" 2>/dev/null || fail "the holder of $1 died"
    sleep 0.1
  done
  fail "could not take $1 within 300 s"
}

# lock file                   held (s)  wait (s)  install-deps.sh
cases=(
  "/var/lib/dpkg/lock-frontend     5       300      succeeds"
  "/var/lib/apt/lists/lock         5       300      succeeds"
  "/var/lib/dpkg/lock-frontend   120         3      fails"
)
for c in "${cases[@]}"; do
  read -r lock held wait expect <<<"$c"
  echo "== $lock held ${held}s, wait ${wait}s: $expect"
  remove_pkg
  hold "$lock" "$held"
  status=0
  MYBOOK_APT_WAIT=$wait bash scripts/install-deps.sh "$pkg" >"$work/out" 2>&1 || status=$?
  case $expect in
    succeeds)
      [ $status -eq 0 ] || fail "install-deps.sh exited with $status"
      installed || fail "$pkg is not installed"
      [ "$(grep -c "busy (held by .*$holder (python3)" "$work/out")" -eq 1 ] ||
        fail "install-deps.sh did not say once that it waited for $holder" ;;
    fails)
      [ $status -ne 0 ] || fail "install-deps.sh succeeded behind a held lock"
      grep -q "Could not get lock $lock" "$work/out" ||
        fail "install-deps.sh did not pass on apt's message"
      ! installed || fail "$pkg was installed behind a held lock" ;;
  esac
  release
done
echo "test-apt-lock: all cases passed"
