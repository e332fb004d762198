#!/bin/bash
# Builds both Debian packages with cpack and checks their names, contents and
# declared dependencies.
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >/dev/null) || fail "cpack failed"
console="$(ls "$out"/veskoperator_*.deb 2>/dev/null | head -1)"
devsim="$(ls "$out"/vesk-devsim_*.deb 2>/dev/null | head -1)"
[ -n "$console" ] || fail "no veskoperator package"
[ -n "$devsim" ] || fail "no vesk-devsim package"

depends="$(dpkg-deb -f "$console" Depends)"
for p in putty-tools p7zip-full enfuse rsync openssh-client libqt6widgets6; do
  grep -q "$p" <<<"$depends" || fail "veskoperator does not depend on $p: $depends"
done
files="$(dpkg-deb -c "$console")"
for f in ./usr/lib/veskoperator/VeskOperator ./usr/lib/veskoperator/libVeskControls.so \
         ./usr/share/applications/io.github.vesk.VeskOperator.desktop \
         ./usr/share/metainfo/io.github.vesk.VeskOperator.metainfo.xml \
         ./usr/lib/veskoperator/projection/vesk_increment ./usr/lib/veskoperator/translations/vesk_en.qm; do
  grep -q " $f" <<<"$files" || fail "veskoperator lacks $f"
done
grep -q "./usr/bin/veskoperator -> ../lib/veskoperator/VeskOperator" <<<"$files" ||
  fail "veskoperator lacks the /usr/bin link"
if grep -q "home/\|skellan" <<<"$files"; then fail "the package ships user data"; fi
grep -q " ./usr/bin/vesk-devsim" <<<"$(dpkg-deb -c "$devsim")" || fail "vesk-devsim lacks its program"
echo "packages ok: $(basename "$console") $(basename "$devsim")"
