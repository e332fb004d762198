#!/bin/bash
# The program's folders are layers, lowest first; a file includes headers of
# its own folder and of the layers below it only, so the arrows run one way:
#   app <- project <- device <- processing <- upload <- upgrade <- screens <- veskctl
# The console's start-up (app/main.cpp, app/operator_app.*) is the program
# itself: it builds the screens and so stands above every layer.
set -u
src="${1:?source dir}"
layers=(app project device processing upload upgrade screens veskctl)
program_re='^app/(main\.cpp|operator_app\.(h|cpp))$'
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
cd "$src/vesk_scan" || exit 2
bad=""
while IFS= read -r hit; do
  file=${hit%%:*}
  [[ $file =~ $program_re ]] && continue
  [[ $hit =~ ^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/ ]] || continue
  included=${BASH_REMATCH[1]}
  [ -n "${rank[$included]+x}" ] || continue
  if [ "${rank[$included]}" -gt "${rank[${file%%/*}]}" ]; then
    bad+="$hit"$'\n'
  fi
done < <(grep -rnE '^\s*#\s*include\s*"[a-z_]+/' "${layers[@]}" 2>/dev/null)
if [ -n "$bad" ]; then
  echo "a lower layer includes a higher one (${layers[*]}, lowest first):"
  printf '%s' "$bad"
  exit 1
fi
echo "includes run from higher layers to lower ones only"
