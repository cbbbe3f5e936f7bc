#!/usr/bin/env bash
# Builds the user's manual from its text and the pictures kept beside it and
# reads it back (every section title, every picture), then holds each kept
# picture against the screenshot the application tests just took of the same
# window: a kept picture that no longer shows the program fails the test.
# Skipped (77) when the tools to build or read it are missing; the
# comparison is skipped without ../shared/data, since the application tests
# that take the screenshots open its real scans and skip without them.
set -euo pipefail
build=$1 source=$2 kept=$3 taken=$4 shared=${5:-}
for tool in groff img2pdf pdftotext pdfimages compare identify; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build" "$source" "$kept" "$work/manual.pdf"
text=$(pdftotext "$work/manual.pdf" -)
status=0
while IFS= read -r title; do
  if ! grep -qF "$title" <<<"$text"; then
    echo "the manual lacks the section \"$title\""
    status=1
  fi
done < <(awk 'prev == ".NH" { print } { prev = $0 }' "$source")
shown=$(pdfimages -list "$work/manual.pdf" | tail -n +3 | wc -l)
expected=$(grep -c '^\.PICTURE' "$source")
if [ "$shown" -lt "$expected" ]; then
  echo "the manual shows $shown of its $expected pictures"
  status=1
fi
if [ -n "$shared" ] && [ ! -d "$shared" ]; then
  echo "$shared is absent, so no screenshots of real scans were taken to compare with"
  exit $status
fi
# A window is the same when it has the same size and at most 3 % of its
# pixels differ by more than 5 % (a temporary path in a field differs from
# run to run).
for name in $(awk '$1 == ".PICTURE" { print $2 }' "$source"); do
  if [ ! -f "$kept/$name.png" ]; then
    echo "the manual's picture $name.png is not kept in $kept"
    status=1
    continue
  fi
  if [ ! -f "$taken/$name.png" ]; then
    echo "no screenshot $name.png was taken"
    status=1
    continue
  fi
  size_kept=$(identify -format '%wx%h' "$kept/$name.png")
  size_taken=$(identify -format '%wx%h' "$taken/$name.png")
  differing=$(compare -metric AE -fuzz 5% "$kept/$name.png" "$taken/$name.png" null: 2>&1 || true)
  pixels=$(awk -v s="$size_kept" 'BEGIN { split(s, d, "x"); print d[1] * d[2] }')
  if [ "$size_kept" != "$size_taken" ] ||
     ! awk -v n="$differing" -v p="$pixels" 'BEGIN { exit !(n ~ /^[0-9.e+]+$/ && n <= p * 3 / 100) }'; then
    echo "the manual's picture $name.png ($size_kept) no longer shows the program ($size_taken, $differing pixels differ):" \
         "take the pictures anew with tools/update-manual-pictures"
    status=1
  fi
done
exit $status
