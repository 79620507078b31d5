#!/usr/bin/env bash
# Regenerates the golden streams in this folder from a build of the program:
# for each key script below, NAME.keys gets the keys and NAME.out the exact
# bytes the program writes into a pipe with those keys as its whole input
# (LANG=C and nothing else in its environment).
#
#   tests/golden/make.sh BUILD_DIR              regenerate them all
#   tests/golden/make.sh --show BUILD_DIR [NAME...]
#                                               print them decoded, screen by
#                                               screen, for review
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

show=0
if [ "${1:-}" = "--show" ]; then
  show=1
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: tests/golden/make.sh [--show] BUILD_DIR [NAME...]" >&2
  exit 2
fi
build=$1
shift

# The keys of a consultation from the main menu: one answer per question,
# with the Return for the next-question prompt before each answer but the first.
consultation() {
  local keys="2a" i
  for ((i = 0; i < ${#1}; i++)); do
    ((i > 0)) && keys+=$'\r'
    keys+=${1:i:1}
  done
  printf '%s' "$keys"
}

declare -A scripts=(
  # The menu, a wrong key (bell, menu again), then the end of input.
  [main_menu_wrong_key]="x"
  # The preface, a wrong key (the preface again), Return back to the menu.
  [preface]=$'1x\r'
  # Every answer "1", the verdict, the end of input at the learning prompt.
  [consultation_all_yes]="$(consultation 11111111111111111111)"
  # Every answer "0", the verdict, w back to the menu.
  [consultation_all_no]="$(consultation 00000000000000000000)w"
  # Mixed answers with a wrong one (x) at question 3, the verdict, a wrong key
  # at the learning prompt, t to the knowledge screen, z back to the menu.
  [consultation_mixed_knowledge]="$(consultation 11x010010110010011001)qtz"
  # Key 4: the farewell, and the end.
  [farewell]="4"
)

names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(printf '%s\n' "${!scripts[@]}" | sort))

if [ "$show" -eq 1 ]; then
  files=()
  for name in "${names[@]}"; do files+=("$here/$name.out"); done
  exec "$build/tests/golden_view" "${files[@]}"
fi

program="$build/prostate-consult"
[ -x "$program" ] || { echo "make.sh: no program at $program" >&2; exit 1; }
for name in "${names[@]}"; do
  [ -n "${scripts[$name]+set}" ] || { echo "make.sh: no key script named $name" >&2; exit 1; }
  printf '%s' "${scripts[$name]}" >"$here/$name.keys"
  env -i LANG=C "$program" <"$here/$name.keys" | cat >"$here/$name.out"
  echo "$name: $(wc -c <"$here/$name.keys") keys, $(wc -c <"$here/$name.out") bytes"
done
