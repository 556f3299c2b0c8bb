#!/usr/bin/env bash
# The Debian package end to end: build it from the tree the suite has built, check it, install it
# into a throwaway root (the machine's own packages are never touched), start the installed program
# under Xvfb, see its window, close it (exit code 0), remove the package and find none of its files
# left. Usage: package_test.sh SOURCE_DIR BUILD_TREE XWATCH
set -euo pipefail
source_dir=$1
tree=$2
xwatch=$3
cd "$source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deb=$(scripts/package --from "$tree" "$work/deb" | tail -n 1)
echo "package: $deb"
dpkg-deb -x "$deb" "$work/unpacked"
# How a desktop knows the program: metainfo, bash completion, window class, icon sizes, app id.
tests/support/own-display --screen 1024x768x24 /usr/bin/python3 tests/packaging/identity_check.py \
  "$work/unpacked" "$source_dir"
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

# Everything it depends on is to be had: apt finds a way to install it (a simulation, nothing is
# changed).
apt-get -s -o Debug::NoLocking=1 install --no-install-recommends "$deb" >"$work/apt" 2>&1 ||
  { cat "$work/apt"; exit 1; }
grep -q '^Inst haoma ' "$work/apt" || { cat "$work/apt"; exit 1; }

# Install with dpkg into a root of its own, with a package database of its own: the dependencies are
# the machine's (checked above), so they are not asked of that empty database. The maintainer
# scripts run outside the root, which has no shell; the only command they call, ldconfig, would
# rewrite the machine's cache, so here it does nothing.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$work/bin"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
ln -s /bin/true "$work/bin/ldconfig"
owndpkg() {
  local not_root=()
  [[ $(id -u) -eq 0 ]] || not_root=(--force-not-root)
  PATH=$work/bin:$PATH dpkg --root="$root" --log="$work/dpkg.log" --force-script-chrootless \
    --force-depends "${not_root[@]}" "$@" >"$work/dpkg" 2>&1 || { cat "$work/dpkg"; return 1; }
}
owndpkg --install "$deb"
dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}\n' haoma | grep -qx 'install ok installed'
mapfile -t files < <(dpkg-query --admindir="$root/var/lib/dpkg" -L haoma | while read -r f; do
  [[ -f $root$f ]] && echo "$root$f"; done)
((${#files[@]} > 0))
program=$root/usr/bin/haoma
[[ -x $program ]]
ldd "$program" | grep -q "libUpdate.so => $root/usr/bin/../lib/x86_64-linux-gnu/haoma/libUpdate.so"

# Software centres show the Chinese summary to a Chinese desktop: the installed metainfo, read
# through AppStream's own pool under a zh_CN.UTF-8 locale built here. The pool reads the machine's
# metainfo folder, so the root's is mounted there, in a mount namespace that only this command sees
# (which takes root).
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p "$work/locale"
  localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8"
  LOCPATH=$work/locale LANG=zh_CN.UTF-8 LANGUAGE= LC_ALL= unshare --mount sh -euc '
    mount --make-rprivate /
    mount --bind "$1/usr/share/metainfo" /usr/share/metainfo
    appstreamcli get --no-cache --cachepath "$2" org.haoma.Haoma' sh "$root" "$work/cache" >"$work/appstream"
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
timeout 120 tests/support/own-display --screen 1024x768x24 bash "$work/run" || status=$?
[[ $status -eq 0 ]] || { echo "the installed program ended with $status"; cat "$work/out"; exit 1; }
echo "the installed program showed its window and closed with exit code 0"

# Remove it again: nothing it installed is left.
owndpkg --purge haoma
left=()
for f in "${files[@]}"; do [[ -e $f ]] && left+=("$f"); done
((${#left[@]} == 0)) || { echo "left behind: ${left[*]}"; exit 1; }
echo "removed; ${#files[@]} files gone"
