#!/usr/bin/env bash
# Runs tools/install-deps.sh against stand-ins for dpkg-query, apt-get, id and sudo on PATH, so
# no real package is touched. Each case says which packages are installed, who runs the script
# and whether apt succeeds; it checks the exit status, the apt calls and the message.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir -p "$bin"

# The package list, read from the script itself so the test follows it.
mapfile -t all < <(sed -n '/^packages=(/,/)/p' "$script" | tr -d '()' | sed 's/packages=//' |
  tr -s ' \t' '\n' | grep -v '^$')
[ ${#all[@]} -gt 5 ] || { echo "could not read the package list"; exit 1; }

cat >"$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# As the real one: a line per installed package, "no packages found" and status 1 for others.
shift 2
rc=0
for p in "$@"; do
  if grep -qx "$p" "$FAKE_INSTALLED"; then echo "$p ii "
  else echo "dpkg-query: no packages found matching $p" >&2; rc=1; fi
done
exit $rc
STUB
cat >"$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $* [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}] [via=${FAKE_VIA:-direct}]" >>"$FAKE_LOG"
case "$1" in update) exit "${FAKE_UPDATE_RC:-0}" ;; install) exit "${FAKE_INSTALL_RC:-0}" ;; esac
STUB
cat >"$bin/id" <<'STUB'
#!/usr/bin/env bash
echo "$FAKE_UID"
STUB
cat >"$bin/sudo" <<'STUB'
#!/usr/bin/env bash
FAKE_VIA=sudo exec "$@"
STUB
chmod +x "$bin"/*

failures=0
# name | installed (all, none, or all but the listed) | uid | update rc | install rc |
# expected exit | expected apt calls (one per line, "-" for none) | expected text in output
run_case() {
  local name=$1 installed=$2 uid=$3 update_rc=$4 install_rc=$5 want_rc=$6 want_calls=$7 want_text=$8
  local inst="$work/installed" log="$work/log" out="$work/out"
  : >"$log"
  case "$installed" in
    all) printf '%s\n' "${all[@]}" >"$inst" ;;
    none) : >"$inst" ;;
    -*) printf '%s\n' "${all[@]}" | grep -vxF -f <(tr ',' '\n' <<<"${installed#-}") >"$inst" ;;
  esac
  env -u DEBIAN_FRONTEND FAKE_INSTALLED=$inst FAKE_LOG=$log FAKE_UID=$uid FAKE_UPDATE_RC=$update_rc \
    FAKE_INSTALL_RC=$install_rc PATH="$bin:$PATH" "$script" >"$out" 2>&1
  local rc=$?
  local calls
  calls=$(cat "$log")
  [ -n "$calls" ] || calls="-"
  local ok=1
  if [ "$want_rc" = nonzero ]; then [ $rc -ne 0 ] || ok=0; else [ $rc -eq "$want_rc" ] || ok=0; fi
  [ "$calls" = "$want_calls" ] || ok=0
  if [ -n "$want_text" ] && ! grep -qF -- "$want_text" "$out"; then ok=0; fi
  if [ $ok -eq 1 ]; then
    echo "PASS   $name"
  else
    echo "FAIL!  $name: exit $rc (want $want_rc)"
    echo "  apt calls:"; sed 's/^/    /' <<<"$calls"
    echo "  wanted:"; sed 's/^/    /' <<<"$want_calls"
    echo "  output:"; sed 's/^/    /' "$out"
    failures=$((failures + 1))
  fi
}

upd_root="apt-get update -qq [DEBIAN_FRONTEND=] [via=direct]"
ins_root() { echo "apt-get install -y -qq --no-install-recommends $* [DEBIAN_FRONTEND=noninteractive] [via=direct]"; }

run_case "every package present: no apt call" all 0 0 0 0 "-" ""
run_case "two missing: update once, install exactly those" -zlib1g-dev,xvfb 0 0 0 0 \
  "$upd_root
$(ins_root zlib1g-dev xvfb)" "Installing: zlib1g-dev xvfb"
run_case "nothing installed (bare machine): all of them" none 0 0 0 0 \
  "$upd_root
$(ins_root "${all[@]}")" "Installing:"
run_case "not root: apt through sudo" -xauth 1000 0 0 0 \
  "apt-get update -qq [DEBIAN_FRONTEND=] [via=sudo]
apt-get install -y -qq --no-install-recommends xauth [DEBIAN_FRONTEND=noninteractive] [via=sudo]" ""
run_case "apt-get update fails: non-zero exit and a message" -xauth 0 100 0 nonzero \
  "$upd_root" "'apt-get update' failed"
run_case "apt-get install fails: non-zero exit naming the packages" -xauth 0 0 100 nonzero \
  "$upd_root
$(ins_root xauth)" "'apt-get install' failed for: xauth"

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
