#!/usr/bin/env bash
# Completes command lines with dgnconv's bash completion as bash-completion would, and checks
# the words offered, in a folder of its own that holds designs and other files. Exits 77
# (skipped) where bash-completion is not installed.
#   completion_test.bash COMPLETION_FILE DGNCONV FOLDER
set -uo pipefail
completion=$1 program=$2 folder=$3
helpers=/usr/share/bash-completion/bash_completion
if [[ ! -r $helpers ]]; then
    echo "bash-completion is not installed ($helpers): skipped"
    exit 77
fi
# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completion"
rm -rf "$folder" && mkdir -p "$folder/plans" && cd "$folder" || exit 1
touch site.dgn OLD.DGN notes.txt plans/a.dgn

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
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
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
check "render --format " "pdf png svg"      # the choices its help line names
check "info --units d" "design"
check "render -o out.png --background " ""  # a colour: nothing to offer
check "render --size " ""
check "--module " "OLD.DGN notes.txt plans site.dgn"   # a path: any file or folder
check "render -o " "OLD.DGN notes.txt plans site.dgn"
check "catalogue -o " "OLD.DGN notes.txt plans site.dgn"
check "render --exact " "OLD.DGN plans site.dgn"       # a flag takes nothing: designs come next
check "render s" "site.dgn"
check "render --size 10x10 plans/" "plans/a.dgn"

[[ $failures -eq 0 ]] && echo "every completion as expected"
exit $((failures > 0))
