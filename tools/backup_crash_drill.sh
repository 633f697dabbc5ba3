#!/usr/bin/env bash
# Crash drill for backup and restore: kills bench_backup with SIGKILL at several moments of a
# backup and of a restore and checks afterwards that the database and the older backup are
# intact (they open with the key, pass the integrity check, hold the expected receipts).
#   tools/backup_crash_drill.sh DIR   (DIR: a program folder made by `bench_backup DIR fill`)
set -u
dir=$1
tool=$(dirname "$0")/../build/tools/bench_backup
key=${HEQI_DB_PASSWORD:-k7m2p9r4t6w1}
export QT_QPA_PLATFORM=offscreen
q() { sqlcipher -cmd "PRAGMA key='$key'" "$1" "$2" 2>&1 | tail -1; }
check() { # file label -> "label: integrity receipts sha"
    echo "$2: integrity=$(q "$1" 'pragma integrity_check') receipts=$(q "$1" 'select count(*) from P_ORDERD') sha=$(sha256sum "$1" | cut -c1-12)"
}
fail=0
"$tool" "$dir" backup "$dir/bk" >/dev/null || exit 1
old_backup=$(sha256sum "$dir/bk/vyqDemo.mdb" | cut -c1-12)
# A receipt more in the database than in the backup, so old and restored state differ.
sqlcipher -cmd "PRAGMA key='$key'" "$dir/vyqDemo.mdb" \
    "insert into P_ORDERD(sjxh,lbmc) values('99999999','销售单')" >/dev/null
db_before=$(sha256sum "$dir/vyqDemo.mdb" | cut -c1-12)
for delay in 0.3 1 2 4; do
    "$tool" "$dir" backup "$dir/bk" >/dev/null & pid=$!
    sleep $delay; kill -9 $pid 2>/dev/null && killed=yes || killed="no (finished first)"
    wait $pid 2>/dev/null
    echo "backup killed after ${delay}s: $killed"
    check "$dir/vyqDemo.mdb" "  database"
    check "$dir/bk/vyqDemo.mdb" "  backup  "
    [ "$(sha256sum "$dir/vyqDemo.mdb" | cut -c1-12)" = "$db_before" ] || { echo "  DATABASE CHANGED"; fail=1; }
    now=$(sha256sum "$dir/bk/vyqDemo.mdb" | cut -c1-12)
    if [ "$killed" = yes ] && [ "$now" != "$old_backup" ]; then echo "  BACKUP CHANGED"; fail=1; fi
    [ "$(q "$dir/bk/vyqDemo.mdb" 'pragma integrity_check')" = ok ] || fail=1
    old_backup=$now
    echo "  left in the backup folder: $(ls "$dir/bk" | tr '\n' ' ')"
done
for delay in 0.3 1 2 4 8; do
    "$tool" "$dir" restore "$dir/bk/vyqDemo.mdb" >/dev/null & pid=$!
    sleep $delay; kill -9 $pid 2>/dev/null && killed=yes || killed="no (finished first)"
    wait $pid 2>/dev/null
    echo "restore killed after ${delay}s: $killed"
    check "$dir/vyqDemo.mdb" "  database"
    check "$dir/bk/vyqDemo.mdb" "  backup  "
    [ "$(q "$dir/vyqDemo.mdb" 'pragma integrity_check')" = ok ] || { echo "  DATABASE DAMAGED"; fail=1; }
    [ "$(sha256sum "$dir/bk/vyqDemo.mdb" | cut -c1-12)" = "$old_backup" ] || { echo "  BACKUP CHANGED"; fail=1; }
    echo "  left beside the database: $(ls "$dir" | grep -v '^bk$' | tr '\n' ' ')"
    # Put the extra receipt back for the next round when the restore got through.
    if [ "$(q "$dir/vyqDemo.mdb" 'select count(*) from P_ORDERD where sjxh=\"99999999\"')" = 0 ]; then
        sqlcipher -cmd "PRAGMA key='$key'" "$dir/vyqDemo.mdb" \
            "insert into P_ORDERD(sjxh,lbmc) values('99999999','销售单')" >/dev/null
    fi
done
[ $fail = 0 ] && echo "drill passed" || echo "DRILL FAILED"
exit $fail
