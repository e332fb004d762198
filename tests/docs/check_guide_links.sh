#!/bin/bash
# Every picture and page a guide in docs/ links to exists.
set -euo pipefail
docs="$1/docs"
status=0
for guide in "$docs"/*.md; do
  # Markdown links and images: ](target), anchors and web addresses left out.
  while IFS= read -r target; do
    case "$target" in
      http://* | https://* | '#'*) continue ;;
    esac
    if [ ! -e "$docs/${target%%#*}" ]; then
      echo "$(basename "$guide"): missing $target" >&2
      status=1
    fi
  done < <(grep -o '](\([^)]*\))' "$guide" | sed 's/^](\(.*\))$/\1/')
done
exit $status
