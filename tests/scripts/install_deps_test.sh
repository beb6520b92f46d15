#!/usr/bin/env bash
# Runs scripts/install-deps.sh against stand-ins for dpkg-query, id, sudo and
# apt-get on a PATH that holds nothing else, so that no package is touched.
# Usage: install_deps_test.sh REPOSITORY_ROOT
set -uo pipefail

script="$1/scripts/install-deps.sh"
bash_bin="$(command -v bash)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED ($case_name): $1"
  echo "--- stdout"; cat "$work/out"
  echo "--- stderr"; cat "$work/err"
  echo "--- calls"; cat "$work/calls" 2>/dev/null
  failures=$((failures + 1))
}

# setup UID MISSING_PACKAGE WITH_SUDO
setup() {
  rm -rf "$work/bin" "$work/calls"
  mkdir "$work/bin"
  cat > "$work/bin/dpkg-query" <<EOF
#!$bash_bin
# The last argument is the package.
[ "\${!#}" = "$2" ] && exit 1
printf 'install ok installed'
EOF
  printf '#!%s\necho %s\n' "$bash_bin" "$1" > "$work/bin/id"
  cat > "$work/bin/apt-get" <<EOF
#!$bash_bin
echo "apt-get \$* DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-unset}" >> "$work/calls"
EOF
  if [ "$3" = yes ]; then
    # Like sudo: the command runs with a reset environment plus the
    # assignments given on the command line.
    cat > "$work/bin/sudo" <<EOF
#!$bash_bin
echo "sudo \$*" >> "$work/calls"
exec $(command -v env) -i PATH="\$PATH" "\$@"
EOF
  fi
  chmod +x "$work/bin/"*
  ln -s "$(command -v grep)" "$work/bin/grep"
}

run() {
  PATH="$work/bin" "$bash_bin" "$script" > "$work/out" 2> "$work/err"
}

case_name="nothing missing"
setup 1000 "" no
run; status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$work/out" ] && [ ! -s "$work/err" ] && [ ! -e "$work/calls" ] || fail "output or calls"

case_name="neither root nor sudo"
setup 1000 python3 no
run; status=$?
[ "$status" -eq 1 ] || fail "exit status $status"
grep -q "missing: python3" "$work/err" || fail "names the missing package"
grep -q "sudo is not available" "$work/err" || fail "names what is missing"
grep -q "apt-get install -y --no-install-recommends python3\$" "$work/err" || fail "gives the command"
[ ! -e "$work/calls" ] || fail "must not call apt-get"

case_name="through sudo"
setup 1000 libjsoncpp-dev yes
run; status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx "apt-get install -y -qq --no-install-recommends libjsoncpp-dev DEBIAN_FRONTEND=noninteractive" \
  "$work/calls" || fail "the install through sudo is non-interactive"

case_name="as root"
setup 0 cmake no
run; status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "^apt-get update -qq " "$work/calls" || fail "update"
grep -qx "apt-get install -y -qq --no-install-recommends cmake DEBIAN_FRONTEND=noninteractive" "$work/calls" ||
  fail "install"

[ "$failures" -eq 0 ]
