# Shared by the scripts: the Debian packages the project builds and tests with.
PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev ffmpeg help2man parallel)
# The locks of apt and dpkg, and how long to wait for another package manager to let them go.
PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
PACKAGE_LOCK_WAIT=300

# "FILE held by process PID (NAME)" for each lock that another process holds on these files, one a line.
lock_holders() {
  local file dev key pid
  for file in "$@"; do
    [ -e "$file" ] || continue
    # /proc/locks names a file by MAJOR:MINOR:INODE, the device numbers in hex.
    dev=$((16#$(stat -c %D "$file")))
    key=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
      "$(stat -c %i "$file")")
    # "N: CLASS MODE ACCESS PID DEVICE:INODE START END"; a process waiting for the lock has "->" after N:.
    for pid in $(awk -v key="$key" '$2 != "->" && $6 == key { print $5 }' /proc/locks | sort -un); do
      echo "$file held by process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo 'no longer running'))"
    done
  done
}

# Waits up to SECONDS while another process holds a lock on one of the FILES (a
# fresh machine runs its automatic upgrades at first boot); fails naming what
# still holds them then.
wait_for_locks() {
  local seconds=$1 holders said=0
  shift
  local until=$((SECONDS + seconds))
  while holders=$(lock_holders "$@") && [ -n "$holders" ]; do
    holders=${holders//$'\n'/; }
    if [ "$SECONDS" -ge "$until" ]; then
      echo "still held after ${seconds} s: $holders (run again once it is done)" >&2
      return 1
    fi
    [ $said -eq 1 ] || echo "== waiting up to ${seconds} s for another package manager: $holders" >&2
    said=1
    sleep 1
  done
}

ensure_packages() {
  local missing=()
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or: sudo apt-get install ${missing[*]})" >&2
    return 1
  fi
  echo "== installing ${missing[*]}"
  # apt waits as well, for a lock taken between our look and its start.
  local wait=(-o "DPkg::Lock::Timeout=$PACKAGE_LOCK_WAIT")
  wait_for_locks "$PACKAGE_LOCK_WAIT" "${PACKAGE_LOCKS[@]}" || return 1
  apt-get "${wait[@]}" update -qq
  wait_for_locks "$PACKAGE_LOCK_WAIT" "${PACKAGE_LOCKS[@]}" || return 1
  DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq "${missing[@]}" >/dev/null
}
