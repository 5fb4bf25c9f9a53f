#!/usr/bin/env bash
# Compares two picture folders from shoot_all.sh pixel by pixel and lists each picture that
# differs with its count of differing pixels (largest first), and the pictures only one side
# has. With a third folder, writes a difference image for each differing picture there.
#
#   tools/screens/compare.sh /tmp/shots-before /tmp/shots-after [/tmp/shots-diff]
#
# Exits 0 when every picture matches, 1 otherwise. Needs ImageMagick's `compare`.
set -uo pipefail
before=${1:?usage: compare.sh <before folder> <after folder> [difference folder]}
after=${2:?usage: compare.sh <before folder> <after folder> [difference folder]}
diffs=${3:-}
command -v compare > /dev/null || { echo "ImageMagick's compare is not installed" >&2; exit 2; }
[ -n "$diffs" ] && mkdir -p "$diffs"
status=0
changed=()
while IFS= read -r name; do
  a="$before/$name" b="$after/$name"
  if [ ! -f "$a" ]; then echo "only after:  $name"; status=1; continue; fi
  if [ ! -f "$b" ]; then echo "only before: $name"; status=1; continue; fi
  if cmp -s "$a" "$b"; then continue; fi
  sa=$(identify -format '%wx%h' "$a") sb=$(identify -format '%wx%h' "$b")
  if [ "$sa" != "$sb" ]; then changed+=("size $sa -> $sb	$name"); status=1; continue; fi
  target=null:
  [ -n "$diffs" ] && target="$diffs/$name"
  n=$(compare -metric AE "$a" "$b" "$target" 2>&1 > /dev/null | awk '{print $1}')
  if [ "$n" != "0" ]; then changed+=("$n	$name"); status=1; fi
done < <( (cd "$before" && find . -name '*.png' | sed 's|^\./||'; cd "$after" && find . -name '*.png' | sed 's|^\./||') | sort -u)
if [ ${#changed[@]} -gt 0 ]; then
  printf '%s\n' "${changed[@]}" | sort -t$'\t' -k1,1nr
fi
total=$(cd "$before" && find . -name '*.png' | wc -l)
echo "${#changed[@]} of $total pictures differ"
exit $status
