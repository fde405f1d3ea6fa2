#!/usr/bin/env bash
# The links between the README and the manual in doc/: every relative link names a file that
# exists, and a "#part" names a heading of that file (as GitHub makes anchors of headings:
# lower case, blanks to "-", other punctuation dropped).
# Usage: doc_links_test.sh SOURCE_DIR
set -euo pipefail
root=$1
failed=0
anchors_of() {
  grep -E '^#+ ' "$1" | sed -E 's/^#+ //' | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}
for page in "$root/README.md" "$root"/doc/*.md; do
  folder=$(dirname "$page")
  while IFS= read -r link; do
    target=${link%%#*}
    anchor=
    [[ "$link" == *"#"* ]] && anchor=${link#*#}
    file=$page
    [ -n "$target" ] && file="$folder/$target"
    if [ ! -e "$file" ]; then
      echo "FAIL: ${page#"$root"/} links to $link, which does not exist" >&2
      failed=1
    elif [ -n "$anchor" ] && ! anchors_of "$file" | grep -qx -- "$anchor"; then
      echo "FAIL: ${page#"$root"/} links to $link, which names no heading there" >&2
      failed=1
    fi
  done < <(grep -oE '\]\([^)]+\)' "$page" | sed -E 's/^\]\((.*)\)$/\1/' | grep -vE '^[a-z]+:')
done
exit $failed
