# Sourced by the CI scripts: install_packages NAME... installs the Debian
# packages that are missing. Installing needs root; without it the script
# stops before it starts, naming what is missing, instead of failing half-way.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$(basename "$0"): these packages are missing and installing them needs root:" >&2
    echo "  ${missing[*]}" >&2
    echo "run this script as root, or install them first (apt-get install ${missing[*]})" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}
