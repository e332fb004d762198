#!/bin/bash
# Every command of the guides in docs/ either runs here, in a scratch home with
# the built tools, or is one that another test runs end to end (the allow-list
# below), or needs the device network or a server and is marked "# network":
# then only its form is checked against the program's own usage text.
# usage: check_guide_commands.sh SOURCE_DIR BIN_DIR [sanitized]
set -euo pipefail
src="$1"
bin="$(cd "$2" && pwd)"
# Under the sanitizers a core image of the console takes minutes and
# gigabytes (the shadow memory): the crash report's commands are left out
# there, and the plain build runs them.
sanitized="${3:-}"
guides=(operator-guide.md admin-guide.md architecture.md)

# Commands not run here, each with the test that runs it.
allowed=(
  "scripts/test"                   # the CI (.ci/run) runs exactly this
  "scripts/package"                # packaging.debian_packages builds both packages with its cpack step
  "sudo apt install ./build/packages/" # packaging.installed_layout installs the same files into a scratch root
  "scripts/netns-run"              # every test made with vesk_add_netns_gtest (device.*e2e*) runs under it
)

fail() { echo "FAIL: $*" >&2; exit 1; }

scratch="$(mktemp -d)"
child=""
cleanup() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Prints the sh blocks of a guide, each line prefixed with its block number;
# continued lines are joined.
extract_blocks() {
  awk '
    /^```sh[ \t]*$/ { inside = 1; block++; next }
    /^```/ && inside { inside = 0; next }
    inside {
      line = line $0
      if (line ~ /\\$/) { sub(/\\$/, "", line); next }
      print block "\t" line
      line = ""
    }' "$1"
}

is_allowed() {
  local cmd="$1" a
  for a in "${allowed[@]}"; do
    [[ "$cmd" == "$a"* ]] && return 0
  done
  return 1
}

# A "# network" command: veskctl's form must be one its usage lists, the
# simulator's options must be ones it knows.
check_network_form() {
  local cmd="${1%%#*}" words
  read -r -a words <<<"$cmd"
  case "${words[0]}" in
    veskctl)
      # The usage line of the subcommand, with the second word when it names
      # a form (device info, project show), must list every option used.
      local usage
      usage="$("$bin/veskctl" --help | grep "^  ${words[1]} " || true)"
      if [[ "${words[2]:-}" =~ ^[a-z-]+$ ]]; then usage="$(grep -- "${words[2]}" <<<"$usage" || true)"; fi
      [ -n "$usage" ] || fail "veskctl does not know the form: $cmd"
      local w
      for w in "${words[@]:2}"; do
        [[ "$w" == --* ]] || continue
        grep -q -- "$w" <<<"$usage" || fail "veskctl ${words[1]} does not take $w: $cmd"
      done
      ;;
    vesk-devsim)
      local w
      for w in "${words[@]:1}"; do
        [[ "$w" == --* ]] || continue
        "$bin/vesk-devsim" --help | grep -q -- "$w" || fail "vesk-devsim does not know $w: $cmd"
      done
      ;;
    *) fail "a network command must be veskctl or vesk-devsim: $cmd" ;;
  esac
}

# The scratch environment: own home, data and runtime folders and registry,
# the built tools first in PATH.
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_RUNTIME_DIR="$scratch/run" VESK_REGISTRY_FILE="$scratch/registry.conf"
export PATH="$bin:$PATH" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A crash report to open: a core image of the running console in the per-user
# start directory, made the way the crash handler makes it (gcore).
make_crash_report() {
  local dir="$XDG_DATA_HOME/veskoperator"
  mkdir -p "$dir"
  ln -sf "$bin/VeskOperator" "$dir/VeskOperator"
  "$bin/VeskOperator" >"$scratch/console.log" 2>&1 &
  child=$!
  sleep 3
  kill -0 "$child" 2>/dev/null || fail "the console did not start: $(cat "$scratch/console.log")"
  gcore -o "$scratch/core" "$child" >/dev/null 2>&1 || fail "gcore could not write a core image"
  mv "$scratch/core.$child" "$dir/crash_20261212101500_20902.dmp"
  kill "$child"
  wait "$child" 2>/dev/null || true
  child=""
}

ran=0 checked=0
for guide in "${guides[@]}"; do
  file="$src/docs/$guide"
  [ -f "$file" ] || fail "missing docs/$guide"
  script="$scratch/${guide%.md}.sh"
  echo "set -euo pipefail" >"$script"
  mapfile -t lines < <(extract_blocks "$file")
  declare -A kind=()
  # A block is run whole, or checked whole: no mixing.
  for entry in "${lines[@]}"; do
    b="${entry%%$'\t'*}" cmd="${entry#*$'\t'}"
    [[ -z "${cmd// }" || "$cmd" == \#* ]] && continue
    if [[ "$cmd" == *"# network" ]] || is_allowed "$cmd"; then k=check; else k=run; fi
    [ -z "${kind[$b]:-}" ] || [ "${kind[$b]}" = "$k" ] ||
      fail "$guide block $b mixes commands that run with ones that are only checked"
    kind[$b]=$k
  done
  for entry in "${lines[@]}"; do
    b="${entry%%$'\t'*}" cmd="${entry#*$'\t'}"
    if [ "${kind[$b]:-run}" = check ]; then
      [[ -z "${cmd// }" || "$cmd" == \#* ]] && continue
      if [[ "$cmd" == *"# network" ]]; then check_network_form "$cmd"
      elif ! is_allowed "$cmd"; then fail "$guide: not on the allow-list: $cmd"; fi
      checked=$((checked + 1))
    else
      printf '%s\n' "$cmd" >>"$script"
      [[ -z "${cmd// }" || "$cmd" == \#* ]] || ran=$((ran + 1))
    fi
  done
  unset kind
  if grep -q 'crash_\*_20902' "$script"; then
    if [ "$sanitized" = sanitized ]; then
      sed -i '/crash_\*_20902/d; /^cd .*\/veskoperator"$/d' "$script"
    else
      make_crash_report
    fi
  fi
  (cd "$HOME" && bash "$script") >"$scratch/out.log" 2>&1 ||
    { cat "$scratch/out.log" >&2; fail "a command of docs/$guide failed (script: $(cat "$script"))"; }
  if grep -q 'thread apply all bt' "$script"; then
    grep -q 'in main (' "$scratch/out.log" || fail "gdb showed no backtrace of the console"
  fi
done
[ "$ran" -gt 0 ] || fail "no command of the guides ran"
echo "guides ok: $ran commands run, $checked checked"
