#!/usr/bin/env bash
# Builds the user's manual with the screenshots the application tests took
# and reads it back: every section title in the text, and pictures in it.
# Skipped (77) when the tools to build or read it are missing.
# Skipped too without ../shared/data: the application tests that take the
# screenshots open its real scans, and skip without them.
set -euo pipefail
build=$1 source=$2 pictures=$3 out=$4 shared=${5:-}
if [ -n "$shared" ] && [ ! -d "$shared" ]; then
  echo "$shared is absent, so the screenshots of real scans were not taken: skipped"
  exit 77
fi
for tool in groff img2pdf pdftotext pdfimages; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
"$build" "$source" "$pictures" "$out"
text=$(pdftotext "$out" -)
status=0
while IFS= read -r title; do
  if ! grep -qF "$title" <<<"$text"; then
    echo "the manual lacks the section \"$title\""
    status=1
  fi
done < <(awk 'prev == ".NH" { print } { prev = $0 }' "$source")
shown=$(pdfimages -list "$out" | tail -n +3 | wc -l)
expected=$(grep -c '^\.PICTURE' "$source")
for name in $(awk '$1 == ".PICTURE" { print $2 }' "$source"); do
  [ -f "$pictures/$name.png" ] || { echo "no screenshot $name.png was taken"; status=1; }
done
if [ "$shown" -lt "$expected" ]; then
  echo "the manual shows $shown of its $expected pictures"
  status=1
fi
exit $status
