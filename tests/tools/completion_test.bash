#!/usr/bin/env bash
# Completes command lines with dgnconv's bash completion as bash-completion would, and checks
# the words offered. Exits 77 (skipped) where bash-completion is not installed.
#   completion_test.bash COMPLETION_FILE DGNCONV EXAMPLES_FOLDER
set -uo pipefail
completion=$1 program=$2 examples=$3
helpers=/usr/share/bash-completion/bash_completion
if [[ ! -r $helpers ]]; then
    echo "bash-completion is not installed ($helpers): skipped"
    exit 77
fi
# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completion"
cd "$examples/.." || exit 1

# The words offered for a command line that ends where the cursor stands ("" a new word).
offered() {
    local line="$program $1"
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _dgnconv "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
# Each case: the line typed, then a pattern (bash's [[ == ]]) of what must be offered.
check() {
    local got
    got=$(offered "$1")
    if [[ $got != $2 ]]; then
        echo "FAILED: '$1' offers '$got', not '$2'"
        failures=$((failures + 1))
    fi
}

check "" "*dump*info*render*"
check "re" "render"
check "--module x.so i" "info"
check "--mod" "--module"
check "render --si" "--size"
check "info --js" "--json"
check "dump --ex" ""                          # dump has no --exact: each command its own options
check "render --exa" "--exact"
check "render --format " "pdf png svg"
check "render -o out.png --background " ""
check "render examples/si" "examples/site-plan.dgn"
check "render --size 10x10 examples/" "examples/site-plan.dgn"

[[ $failures -eq 0 ]] && echo "every completion as expected"
exit $((failures > 0))
