#!/bin/sh
# haoma-rank.exe under Wine and the Linux haoma-rank on the same inputs, whose names and contents
# are Chinese (CRLF lines among them): table, CSV and JSON byte for byte the same, but for the
# byte-order mark that CSV has on Windows unless --no-bom.
# Usage: same_bytes_on_windows.sh LINUX_RANK EMULATOR WINDOWS_RANK
set -eu
linux=$1 emulator=$2 windows=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '张三的号码：13800005678\r\n李四 139-0000-0073；１３８８８８８８８８８\r\n王五、13700000041，吉祥号 1390000006３\r\n' >候选号码.txt
printf '18888888888\n号码 13900000021\n13900000021\r\n' >'第二批 名单.txt'
fail=0
compare() { # what expected actual
    if cmp -s "$2" "$3"; then echo "same: $1"; else echo "DIFFERENT: $1"; cmp "$2" "$3" || true; fail=1; fi
}
for format in table --csv --json; do
    options=$format
    [ "$format" = table ] && options=
    "$linux" $options 候选号码.txt '第二批 名单.txt' >"linux$format"
    # Wine turns the arguments into UTF-16 by the locale's character set.
    LC_ALL=C.UTF-8 "$emulator" "$windows" $options 候选号码.txt '第二批 名单.txt' >"windows$format"
done
compare table linuxtable windowstable
compare JSON linux--json windows--json
printf '\357\273\277' | cat - linux--csv >linux-bom
compare "CSV, with the byte-order mark on Windows" linux-bom windows--csv
LC_ALL=C.UTF-8 "$emulator" "$windows" --csv --no-bom 候选号码.txt '第二批 名单.txt' >windows-no-bom
compare "CSV --no-bom" linux--csv windows-no-bom
"$linux" --csv --bom 候选号码.txt '第二批 名单.txt' >linux-with-bom
compare "CSV --bom on Linux" linux-with-bom windows--csv
grep -q '第二批 名单.txt:1' linuxtable || { echo "the table lacks the second file's name"; fail=1; }
exit $fail
