#!/bin/bash
# Installs the console component into a scratch root and checks that the
# installed program finds its runtime files there, and that the menu entry
# and the AppStream file are valid.
set -euo pipefail
build="$1"
src="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr --component console >/dev/null
app="$root/usr/lib/veskoperator"
for f in VeskOperator veskctl libVeskControls.so config.js ico/res_128.png ico/res_140.png \
         projection/vesk_increment projection/single_fusion device/camera_model.txt \
         device/extrinsics_3X6.txt translations/vesk_en.qm; do
  [ -e "$app/$f" ] || fail "missing $f in the installed folder"
done
[ "$(readlink "$root/usr/bin/veskoperator")" = "../lib/veskoperator/VeskOperator" ] ||
  fail "/usr/bin/veskoperator does not point at the program"
[ -L "$root/usr/bin/veskctl" ] || fail "/usr/bin/veskctl is missing"
[ ! -e "$root/usr/bin/vesk-devsim" ] || fail "the simulator belongs to its own package"

for prog in VeskOperator veskctl projection/vesk_increment; do
  if ldd "$app/$prog" | grep -q "not found"; then fail "installed $prog misses a library: $(ldd "$app/$prog" | grep 'not found')"; fi
done

# The installed veskctl runs through the link with the library beside it.
out="$("$root/usr/bin/veskctl" params "-mhc0,hc60x5" 2>/dev/null)"
grep -q '"positions":6' <<<"$out" || fail "installed veskctl params printed: $out"

# An operator cannot write the installed folder: the program keeps its own
# files in a per-user start directory that links the runtime folders.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  chmod 755 "$root"
  home="$root/home/operator"
  mkdir -p "$home"
  chown nobody "$home"
  guid="$(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin \
    "$root/usr/bin/veskctl" project create "$home/skellan" --name demo --creator ops --desp day 2>/dev/null)" ||
    fail "installed veskctl could not create a project as an operator"
  [ -f "$home/skellan/project/$guid/project.js" ] || fail "no project.js for $guid"
  user="$home/.local/share/veskoperator"
  [ "$(readlink "$user/device")" = "$app/device" ] || fail "per-user start directory does not link device/"
  [ -f "$user/config.js" ] && [ ! -L "$user/config.js" ] || fail "per-user start directory has no own config.js"
  [ -f "$user/id.tmp" ] || fail "the project counter is not kept per user"
fi

desktop="$root/usr/share/applications/io.github.vesk.VeskOperator.desktop"
desktop-file-validate "$desktop" || fail "menu entry is not valid"
grep -q '^Exec=veskoperator$' "$desktop" || fail "menu entry does not start the installed program"
[ -f "$root/usr/share/icons/hicolor/96x96/apps/io.github.vesk.VeskOperator.png" ] || fail "menu icon missing"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.vesk.VeskOperator.metainfo.xml" >/dev/null ||
  fail "AppStream file is not valid"
echo "installed layout ok"
