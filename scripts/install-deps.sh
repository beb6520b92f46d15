#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is
# missing: as root directly, otherwise through sudo.  Without either it names
# the missing packages and the command to install them, and fails.
set -euo pipefail

packages=(
  pkg-config cmake g++ make clang-format libgtest-dev libgmock-dev
  libboost-dev libboost-program-options-dev
  coinor-libcbc-dev coinor-libcgl-dev coinor-libclp-dev coinor-libosi-dev coinor-libcoinutils-dev zlib1g-dev
  libluabind-dev liblua5.2-dev liblemon-dev librapidxml-dev libjsoncpp-dev libctemplate-dev
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

explain() {
  {
    echo "These Debian packages are missing: ${missing[*]}"
    echo "$1"
    echo "Install them as root (or ask an administrator to) with:"
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  } >&2
  exit 1
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || explain "Installing them needs root, and sudo is not available."
  # sudo resets the environment: the variable goes on its command line.
  sudo=(sudo DEBIAN_FRONTEND=noninteractive)
fi

via=""
[ ${#sudo[@]} -eq 0 ] || via=" through sudo"
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq || explain "apt-get update${via} failed."
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
  explain "apt-get install${via} failed."
