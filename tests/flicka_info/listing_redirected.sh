#!/bin/sh
# flicka '*' -H > list.txt and flicka '*' -C > notes.txt through pcrun in a folder of
# several files: full listings, no prompt, exit code 0.
# usage: listing_redirected.sh PCRUN FIXTURE_WRITER
set -e
pcrun=$1
fixtures=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$fixtures" "$dir"
cd "$dir"
printf 'Costs $5 to see\r\nsecond line\r\n' > note.txt
"$pcrun" --headless --clock virtual -- remarq dib100.avi note.txt noted.avi > /dev/null
files=$(ls *.avi | wc -l)
"$pcrun" --headless --clock virtual -- flicka '*' -H > list.txt
[ "$(grep -c '^Frames: ' list.txt)" -eq "$files" ] || { echo "not every file listed"; cat list.txt; exit 1; }
[ "$(grep -c '^ID Palette: ' list.txt)" -eq "$files" ] || { echo "a block is cut short"; exit 1; }
if grep -q -- '-- More --' list.txt; then echo "prompt in redirected header listing"; exit 1; fi
"$pcrun" --headless --clock virtual -- flicka '*' -C > notes.txt
for f in *.avi; do grep -q "^$f" notes.txt || { echo "$f missing from the comment listing"; exit 1; }; done
grep -q 'Costs \$5 to see' notes.txt || { echo "comment text missing"; cat notes.txt; exit 1; }
grep -q '^Text Comments: yes' list.txt || { echo "comment not seen by the header listing"; exit 1; }
if grep -q -- '-- More --' notes.txt; then echo "prompt in redirected comment listing"; exit 1; fi
echo ok
