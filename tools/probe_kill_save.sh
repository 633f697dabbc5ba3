#!/usr/bin/env bash
# Kills the running program (kill -9) at random moments while it saves receipts typed into its
# window, then checks that every receipt another reader saw stored before the kill is still
# there and that the database is whole and consistent.
# Usage: tools/probe_kill_save.sh [rounds] [receipts per round]   (needs Xvfb and xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-10}
PER_ROUND=${2:-6}
BIN=$PWD/build/bin
WORK=$(mktemp -d)
trap 'kill $XVFB_PID 2>/dev/null || true; rm -rf "$WORK"' EXIT
cp "$BIN/heqi_receipt" "$WORK/"
cp -r "$BIN/report" "$WORK/"
"$BIN/heqi_createdb" "$WORK/vyqDemo.mdb" >/dev/null
KEY=${HEQI_DB_PASSWORD:-k7m2p9r4t6w1}
sql() { sqlcipher -cmd "PRAGMA key='$KEY'" -csv "$WORK/vyqDemo.mdb" "$1" 2>/dev/null | grep -v '^ok$' || true; }
stored() { sqlcipher -cmd "PRAGMA key='$KEY'" -list "$WORK/vyqDemo.mdb" "select sjxh from p_orderd order by sjxh" 2>/dev/null | grep -v '^ok$' || true; }

DISPLAY_NO=:$((90 + RANDOM % 9))
Xvfb "$DISPLAY_NO" -screen 0 1280x900x24 >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=$DISPLAY_NO
sleep 1

n=0
lost=0
for round in $(seq 1 "$ROUNDS"); do
    "$WORK/heqi_receipt" >/dev/null 2>&1 &
    PID=$!
    xdotool search --sync --onlyvisible --pid "$PID" >/dev/null
    sleep 1
    xdotool type --delay 20 "001"; xdotool key Return; sleep 0.3
    xdotool type --delay 20 "1"; xdotool key Return
    sleep 2
    # No window manager: give the window the keyboard so its shortcuts work.
    xdotool windowfocus --sync "$(xdotool search --sync --onlyvisible --pid "$PID" --name "收款收据打印" | head -1)"
    before=""
    kill_at=$((RANDOM % PER_ROUND + 1))
    for i in $(seq 1 "$PER_ROUND"); do
        n=$((n + 1))
        acct=$(printf 'A%05d' "$n")
        # A fresh form, the date field focused; Enter walks NO., year, month, name (no match:
        # on to the account number).
        xdotool key ctrl+n; sleep 0.2
        xdotool key Return Return Return Return
        xdotool type --delay 5 "kh$acct"; xdotool key Return; sleep 0.2
        xdotool type --delay 5 "$acct"; xdotool key Return
        # Details, project (no match: on to the unit), unit, end and start reading.
        xdotool key Return Return Return Return Return; sleep 0.2
        xdotool key Return
        xdotool type --delay 5 "350"; xdotool key Return
        xdotool key ctrl+a; xdotool type --delay 5 "0"
        for _ in $(seq 1 14); do xdotool key Return; done
        xdotool type --delay 5 "300"
        if [ "$i" -eq "$kill_at" ]; then
            before=$(stored)
            xdotool key ctrl+s
            sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
            kill -9 "$PID"
            break
        fi
        xdotool key ctrl+s
        sleep 0.5
    done
    wait "$PID" 2>/dev/null || true
    after=$(stored)
    missing=$(comm -23 <(echo "$before" | sort) <(echo "$after" | sort) | grep -c . || true)
    lost=$((lost + missing))
    integrity=$(sqlcipher -cmd "PRAGMA key='$KEY'" "$WORK/vyqDemo.mdb" "PRAGMA integrity_check" 2>/dev/null | grep -v '^ok$' | head -1 || true)
    rows=$(sql "select count(*) from p_orderd")
    used=$(sql "select count(*) from bciidb")
    counter=$(sql "select max(sjxh) from sjxhb where lbmc='销售单'")
    maxsj=$(sql "select max(cast(sjxh as integer)) from p_orderd")
    pxxh=$(sql "select count(*) from p_orderd where pxxh<1 or pxxh>(select count(*) from p_orderd)")
    echo "round $round: seen before kill $(echo "$before" | grep -c . || true), stored after $rows, missing $missing, integrity ${integrity:-ok}, used numbers $used, counter $counter, highest receipt ${maxsj:-none}, misnumbered $pxxh"
done
echo "lost receipts: $lost"
