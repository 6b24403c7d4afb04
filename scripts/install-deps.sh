#!/usr/bin/env bash
# Installs the Debian packages the build needs, and the extra ones named on
# the command line, only those that are missing. This is the one way the
# project's scripts install packages: a script that needs more than the
# build calls `bash scripts/install-deps.sh PKG...` and never apt-get itself.
#
# When nothing is missing it exits at once, without touching apt. Otherwise it
# refreshes the package lists (a fresh machine has none) and installs. When
# another apt or dpkg holds the package manager's locks (a fresh machine's
# automatic updates do at boot), it says so once and waits for them, up to
# MYBOOK_APT_WAIT seconds (default 300) in all; when that runs out apt fails
# with its own message naming the holder.
#
# A package named here is never upgraded (--no-upgrade): only missing ones
# are installed. apt may still upgrade an installed package that a new one
# needs at a newer version, as multiarch does when an i386 package must match
# its amd64 twin; --simulate shows what apt would do, installing nothing.
#
# Usage: scripts/install-deps.sh [--simulate] [extra packages...]
set -euo pipefail

simulate=""
if [ "${1:-}" = --simulate ]; then simulate=1; shift; fi

packages=(cmake ninja-build g++ pkg-config libssl-dev libutfcpp-dev
          libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
          nlohmann-json3-dev doxygen scdoc man-db python3 python3-jsonschema
          python3-yaml python3-dev pybind11-dev python3-pybind11 python3-pytest
          libxlsxwriter-dev libminizip-dev libexpat1-dev libgettextpo-dev libcpp-httplib-dev "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
deadline=$((SECONDS + ${MYBOOK_APT_WAIT:-300}))
said_waiting=""

# Prints "PID (name)" for each process holding a lock on one of the files.
# apt and dpkg take fcntl locks, which flock(1) does not see; the kernel
# lists every lock in /proc/locks as "... PID MAJ:MIN:INODE ..." (device
# numbers in hex).
lock_holders() {
  [ -r /proc/locks ] || return 0
  local f ma mi ino id pid
  for f in "$@"; do
    [ -e "$f" ] || continue
    read -r ma mi ino < <(stat -L -c '%Hd %Ld %i' "$f")
    id=$(printf '%02x:%02x:%s' "$ma" "$mi" "$ino")
    # On overlayfs the lock sits on the underlying file, on another device.
    [ "$(stat -f -L -c %T "$f")" = overlayfs ] && id="[0-9a-f]+:[0-9a-f]+:$ino"
    # Holders only: a line whose second field is "->" is a waiter.
    while read -r pid; do
      echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo '?'))"
    done < <(awk -v id="^$id\$" '$2 != "->" && $6 ~ id { print $5 }' /proc/locks)
  done | sort -u | paste -sd ' '
}

# Waits until none of the files is locked or the deadline passes; says once,
# for the whole run, what it waits for.
wait_for_locks() {
  local holders
  while [ $SECONDS -lt $deadline ]; do
    holders=$(lock_holders "$@")
    [ -z "$holders" ] && return 0
    if [ -z "$said_waiting" ]; then
      echo "install-deps: the package manager is busy (held by $holders);" \
           "waiting up to $((deadline - SECONDS)) s"
      said_waiting=1
    fi
    sleep 1
  done
}

# What is left of the wait, for apt's own lock timeout.
remaining() { local r=$((deadline - SECONDS)); echo $((r > 0 ? r : 0)); }

# apt_step LOCK... -- ARGS...: waits for the locks, then runs apt-get ARGS.
# apt waits for the dpkg locks itself (DPkg::Lock::Timeout) but gives up at
# once on the lists and archive locks, which a background `apt-get update`
# or download holds without the dpkg ones; where apt lost such a race while
# time is left, the step waits and runs again. apt's messages are passed on.
apt_step() {
  local locks=() err status
  while [ "$1" != -- ]; do locks+=("$1"); shift; done
  shift
  while :; do
    wait_for_locks "${locks[@]}"
    status=0
    err=$({ $sudo env DEBIAN_FRONTEND=noninteractive \
              apt-get -o DPkg::Lock::Timeout="$(remaining)" "$@" 2>&1 1>&3 3>&-; } 3>&1) ||
      status=$?
    if [ $status -ne 0 ] && [ $SECONDS -lt $deadline ] &&
       grep -q '^E: Could not get lock' <<<"$err"; then
      sleep 1
      continue
    fi
    [ -z "$err" ] || echo "$err" >&2
    return $status
  done
}

dpkg_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock)
install_args=(install -y --no-install-recommends --no-upgrade "${missing[@]}")
if [ -n "$simulate" ]; then
  apt_step /var/lib/apt/lists/lock "${dpkg_locks[@]}" -- update -qq
  LC_ALL=C apt-get -s "${install_args[@]}"
  exit
fi
echo "installing: ${missing[*]}"
apt_step /var/lib/apt/lists/lock "${dpkg_locks[@]}" -- update -qq
apt_step /var/cache/apt/archives/lock "${dpkg_locks[@]}" -- -qq "${install_args[@]}"
