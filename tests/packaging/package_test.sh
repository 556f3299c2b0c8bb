#!/usr/bin/env bash
# The Debian package end to end: build it, check it, install it, start the installed program under
# Xvfb, see its window, close it (exit code 0), remove the package and find none of its files left.
# Usage: package_test.sh SOURCE_DIR XWATCH
set -euo pipefail
source_dir=$1
xwatch=$2
cd "$source_dir"

deb=$(scripts/package | tail -n 1)
echo "package: $deb"

# The desktop entry, the metainfo and the Windows resources are valid.
desktop-file-validate app/linux/org.haoma.Haoma.desktop
appstreamcli validate --no-net --pedantic app/linux/org.haoma.Haoma.metainfo.xml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-windres app/windows/haoma.rc -O coff -o "$work/haoma.res"

# lintian: no error.
if lintian --fail-on error "$deb" >"$work/lintian" 2>&1; then cat "$work/lintian"; else cat "$work/lintian"; exit 1; fi

# Install: with apt-get as root (pulling in what it depends on), else unpacked into a throwaway root.
if [[ $(id -u) -eq 0 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$deb" >/dev/null
  root=
  mapfile -t files < <(dpkg -L haoma | while read -r f; do [[ -f $f ]] && echo "$f"; done)
else
  root=$work/root
  dpkg-deb -x "$deb" "$root"
  mapfile -t files < <(cd "$root" && find . -type f | sed 's|^\.||')
fi
program=$root/usr/bin/haoma
[[ -x $program ]]
ldd "$program" | grep -q "libUpdate.so => .*lib/x86_64-linux-gnu/haoma/libUpdate.so"

# Start it as a user would and close its window as a window manager would.
cat >"$work/run" <<RUN
set -euo pipefail
coproc WATCH { "$xwatch"; }
read -r ready <&"\${WATCH[0]}"
"$program" >"$work/out" 2>&1 &
pid=\$!
read -r event when <&"\${WATCH[0]}"
[[ \$event == mapped ]] || { echo "no window"; exit 1; }
echo close >&"\${WATCH[1]}"
wait \$pid
RUN
status=0
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run" || status=$?
[[ $status -eq 0 ]] || { echo "the installed program ended with $status"; cat "$work/out"; exit 1; }
echo "the installed program showed its window and closed with exit code 0"

# Remove it again: nothing it installed is left.
if [[ $(id -u) -eq 0 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -qq haoma >/dev/null
  left=()
  for f in "${files[@]}"; do [[ -e $f ]] && left+=("$f"); done
  ((${#left[@]} == 0)) || { echo "left behind: ${left[*]}"; exit 1; }
  echo "removed; ${#files[@]} files gone"
fi
