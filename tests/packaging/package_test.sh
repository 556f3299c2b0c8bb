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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/unpacked"
# How a desktop knows the program: metainfo, bash completion, window class, icon sizes, app id.
/usr/bin/python3 tests/packaging/identity_check.py "$work/unpacked" "$source_dir"
entry=$work/unpacked/usr/share/applications/org.haoma.Haoma.desktop
metainfo=$work/unpacked/usr/share/metainfo/org.haoma.Haoma.metainfo.xml

# The desktop entry, the metainfo as packaged and the Windows resources are valid.
desktop-file-validate "$entry"
appstreamcli validate --no-net --pedantic "$metainfo"
x86_64-w64-mingw32-windres app/windows/haoma.rc -O coff -o "$work/haoma.res"

# Found by Chinese and pinyin searches, named in both scripts, with start-up feedback.
for key in 'Keywords=.*shouji;.*号码;' 'Keywords\[zh_CN\]=.*吉凶;.*jixiong;' 'Name\[zh_TW\]=手機號碼吉凶測試' \
           'Comment\[zh_TW\]=' 'StartupNotify=true' 'StartupWMClass=haoma'; do
  grep -q "^$key" "$entry" || { echo "the desktop entry lacks $key"; exit 1; }
done
# The metainfo's languages are tagged as AppStream matches them (zh_CN, not zh-CN); its site is
# the build's; its screenshot is shipped with the sources at the size it states.
grep -q 'xml:lang="zh_CN"' "$metainfo" && ! grep -q 'xml:lang="zh-' "$metainfo"
grep -q '<url type="homepage">http://.*/201072121.html</url>' "$metainfo"
size=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*|\1 x \2|p' "$metainfo")
file app/linux/screenshots/org.haoma.Haoma-1.png | grep -q "PNG image data, $size," ||
  { echo "the screenshot is not the ${size} PNG the metainfo names"; exit 1; }
file "$work/unpacked/usr/share/icons/hicolor/16x16/apps/org.haoma.Haoma.png" | grep -q "16 x 16"

# Chinese typing: the fcitx5 module for Qt 6 is recommended, and Debian has that package.
dpkg-deb -f "$deb" Recommends | grep -qw fcitx5-frontend-qt6
apt-cache show fcitx5-frontend-qt6 >/dev/null

# lintian: no error.
if lintian --fail-on error "$deb" >"$work/lintian" 2>&1; then cat "$work/lintian"; else cat "$work/lintian"; exit 1; fi

# Install: with apt-get as root (pulling in what it depends on), else unpacked into a throwaway root.
if [[ $(id -u) -eq 0 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "$deb" >/dev/null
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

# Software centres show the Chinese summary to a Chinese desktop (the installed metainfo, read
# through AppStream's own pool, under a zh_CN.UTF-8 locale built here).
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p "$work/locale"
  localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8"
  LOCPATH=$work/locale LANG=zh_CN.UTF-8 LANGUAGE= LC_ALL= \
    appstreamcli get --no-cache --cachepath "$work/cache" org.haoma.Haoma >"$work/appstream"
  grep -q '看看手机号码的吉凶，仅供娱乐' "$work/appstream" ||
    { echo "no Chinese summary under zh_CN.UTF-8:"; cat "$work/appstream"; exit 1; }
  echo "appstreamcli get under zh_CN.UTF-8: $(grep -m1 '看看' "$work/appstream")"
fi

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
