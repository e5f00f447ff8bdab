# Sourced by the scripts: install_packages <package>… installs what is missing of Debian's
# packages with apt-get (as root, or through sudo), running apt-get update only when an install
# fails (a fresh machine's package lists may be stale or empty). It writes only to standard error,
# so that a script's standard output stays its result.
install_packages() {
  with_apt_lock install_missing_packages "$@"
}

install_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  finish_interrupted_dpkg
  if ! as_root apt-get install -y --no-install-recommends "${missing[@]}" >&2; then
    as_root apt-get update >&2
    as_root apt-get install -y --no-install-recommends "${missing[@]}" >&2
  fi
}

# A run stopped while dpkg was unpacking leaves packages half-installed, and apt-get then refuses
# every install until they are finished: finish them first, as apt-get's own messages ask
# (configure what was unpacked, then let apt fetch what they still lack).
finish_interrupted_dpkg() {
  [ -n "$(dpkg --audit 2>/dev/null)" ] || return 0
  echo "setup: an earlier dpkg run was interrupted; finishing it" >&2
  as_root dpkg --configure -a >&2 ||
    as_root apt-get install -f -y --no-install-recommends >&2
}

# The scripts may run side by side (CI overlaps the Windows tests with the release builds): every
# apt-get and dpkg call of theirs goes through one lock, so that one waits for the other instead
# of failing on dpkg's own lock.
with_apt_lock() {
  local lock=/var/lock/pellaro-apt.lock
  [ -w /var/lock ] || lock="${TMPDIR:-/tmp}/pellaro-apt.lock"
  (
    flock 9
    "$@"
  ) 9> "$lock"
}

# add_architecture <debian architecture>: lets apt install that architecture's packages beside the
# machine's own (multiarch), for a cross build's libraries.
add_architecture() {
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  echo "setup: adding the $1 architecture to apt" >&2
  with_apt_lock as_root dpkg --add-architecture "$1"
  with_apt_lock as_root apt-get update >&2
}

# as_root <command…>: runs it as root, through sudo when the script is not root already.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
