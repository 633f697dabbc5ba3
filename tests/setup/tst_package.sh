#!/usr/bin/env bash
# The Debian package, made from the programs already built (cpack, no rebuild) and checked
# the way a machine sees it.
#   tst_package.sh BUILD_DIR build      makes the .deb into BUILD_DIR/package-test/
#   tst_package.sh BUILD_DIR contents   files, control fields, dependencies
#   tst_package.sh BUILD_DIR desktop    desktop-file-validate, and what the entry starts
#   tst_package.sh BUILD_DIR appstream  appstreamcli validate --no-net
#   tst_package.sh BUILD_DIR lintian    lintian, failing on errors and warnings
#   tst_package.sh BUILD_DIR firststart the unpacked program's first start of a user's books
set -uo pipefail
build=$(cd "$1" && pwd)
step=$2
out="$build/package-test"
fail() { echo "FAIL: $*"; exit 1; }

deb_file() {
  local debs=("$out"/heqi-receipt_*_amd64.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package in $out"
  echo "${debs[0]}"
}
# The package unpacked once per check into its own folder.
unpack() {
  local root
  root=$(mktemp -d)
  dpkg-deb -x "$(deb_file)" "$root" || fail "dpkg-deb -x"
  echo "$root"
}

case "$step" in
build)
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out" >cpack.log 2>&1) ||
    { cat "$out/cpack.log"; fail "cpack"; }
  deb=$(deb_file)
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ "$(basename "$deb")" = "heqi-receipt_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"
  echo "made $(basename "$deb") ($(stat -c %s "$deb") bytes)"
  ;;
contents)
  deb=$(deb_file)
  list=$(dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }')
  for f in ./usr/bin/heqi-receipt ./usr/bin/heqi-createdb \
    ./usr/share/heqi-receipt/report/stpt.rmf ./usr/share/heqi-receipt/report/st.rmf \
    ./usr/share/heqi-receipt/report/tjbb.rmf \
    "./usr/share/heqi-receipt/禾启电费发票收据打印操作说明.mht" \
    ./usr/share/applications/heqi-receipt.desktop ./usr/share/metainfo/cn.heqi.receipt.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/heqi-receipt.png \
    ./usr/share/icons/hicolor/scalable/apps/heqi-receipt.svg \
    ./usr/share/man/man1/heqi-receipt.1.gz ./usr/share/man/man1/heqi-createdb.1.gz \
    ./usr/share/doc/heqi-receipt/copyright ./usr/share/doc/heqi-receipt/changelog.gz; do
    grep -qxF -- "$f" <<<"$list" || fail "missing $f"
  done
  # Nothing of the office's own (database, INI, backups) and nothing outside /usr.
  bad=$(grep -v '^\./usr/' <<<"$list" | grep -vx '\./' || true)
  [ -z "$bad" ] || fail "outside /usr: $bad"
  ! grep -qE 'vyqDemo|\.ini$|/backup/' <<<"$list" || fail "the office's files in the package"
  depends=$(dpkg-deb -f "$deb" Depends)
  # Computed from the programs (dpkg-shlibdeps) plus the fonts and Qt's Chinese texts.
  for d in libqt6widgets6 libqt6printsupport6 libqt6charts6 libsqlcipher0 libsodium23 libxlsxwriter \
    libfreexl1 libminizip1 \
    fonts-arphic-uming fonts-wqy-microhei qt6-translations-l10n; do
    grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "Architecture"
  root=$(unpack)
  trap 'rm -rf "$root"' EXIT
  for p in heqi-receipt heqi-createdb; do
    ! readelf -S "$root/usr/bin/$p" | grep -qE '\.(symtab|debug_info)' || fail "$p is not stripped"
  done
  echo "contents and Depends as expected: $depends"
  ;;
desktop)
  root=$(unpack)
  trap 'rm -rf "$root"' EXIT
  entry="$root/usr/share/applications/heqi-receipt.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate"
  grep -qx 'Name\[zh_CN\]=禾启阶梯电费收款收据打印' "$entry" || fail "Name[zh_CN]"
  grep -qx 'Categories=Office;Finance;' "$entry" || fail "Categories"
  # Exec names an installed command, Icon an installed icon of the hicolor theme.
  exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$root/usr/bin/$exec_cmd" ] || fail "Exec=$exec_cmd is not in /usr/bin"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no 48 px icon $icon"
  [ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/48x48/apps/$icon.png")" = 48x48 ] ||
    fail "the 48 px icon is not 48x48"
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
  echo "desktop entry valid; Exec=$exec_cmd Icon=$icon"
  ;;
appstream)
  root=$(unpack)
  trap 'rm -rf "$root"' EXIT
  # Infos are left: the Chinese summary and description have no capital letter to start with.
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "appstreamcli validate"
  ;;
lintian)
  # Errors and warnings fail. What is left are infos: hardening-no-bindnow (the programs are
  # built once, with the build's flags, for the tests and the package alike) and
  # spelling-error-in-binary for STOPED, a column of the receipt tables.
  lintian --fail-on error,warning --tag-display-limit 0 --display-info "$(deb_file)" ||
    fail "lintian"
  echo "lintian: no errors, no warnings"
  ;;
firststart)
  # The unpacked programs work as installed: heqi-createdb writes into the user's data folder,
  # and the program's first start makes that folder's books and templates.
  root=$(unpack)
  home=$(mktemp -d)
  pid=
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$root" "$home"' EXIT
  XDG_DATA_HOME="$home/a" "$root/usr/bin/heqi-createdb" >/dev/null || fail "heqi-createdb"
  [ -f "$home/a/heqi-receipt/vyqDemo.mdb" ] || fail "heqi-createdb wrote elsewhere"
  XDG_DATA_HOME="$home/b" QT_QPA_PLATFORM=offscreen "$root/usr/bin/heqi-receipt" &
  pid=$!
  for _ in $(seq 1 200); do
    [ -f "$home/b/heqi-receipt/vyqDemo.mdb" ] && [ -f "$home/b/heqi-receipt/report/st.rmf" ] &&
      [ -f "$home/b/heqi-receipt/report/stpt.rmf" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended at its first start"
    sleep 0.1
  done
  [ -f "$home/b/heqi-receipt/vyqDemo.mdb" ] || fail "no database in the user's data folder"
  cmp -s "$root/usr/share/heqi-receipt/report/stpt.rmf" "$home/b/heqi-receipt/report/stpt.rmf" ||
    fail "template not copied"
  kill -0 "$pid" 2>/dev/null || fail "the program did not wait at its login"
  echo "first start made the books in the user's data folder"
  ;;
*) fail "unknown step $step" ;;
esac
