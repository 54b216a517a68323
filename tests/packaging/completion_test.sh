#!/usr/bin/env bash
# Runs servoprog-cli's bash completion in a real bash with bash-completion loaded, the way an
# interactive shell calls it, and compares the candidates with the expected ones.
# Usage: completion_test.sh <completion file>
set -uo pipefail
export LC_ALL=C
completion=$(realpath "$1")

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
# shellcheck source=/dev/null
source "$completion"

# Candidates for the command line $1, completed at its end, sorted and on one line. The words
# are split as bash splits them for completion: at blanks, and with "=" a word of its own.
complete_line() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *[\ =] ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _servoprog_cli servoprog-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -
}

cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
touch a.svo b.json c.sfw notes.txt
mkdir folder

global="--adapter --adapters --help --json --no-history --quiet --simulate --timeout --version"
cases=(
    "servoprog-cli |convert default diff flash get help history info list program read restore set write"
    "servoprog-cli r|read restore"
    "servoprog-cli --json d|default diff"
    "servoprog-cli --timeout 3 --simulate |convert default diff flash get help history info list program read restore set write"
    "servoprog-cli --|$global"
    "servoprog-cli read -|--adapter --adapters --help --json --no-history --output --quiet --simulate --timeout --version -h -o"
    "servoprog-cli default --|--adapter --adapters --dry-run --help --json --no-history --quiet --simulate --timeout --version --yes"
    "servoprog-cli flash --|--adapter --adapters --backup --backup-dir --dry-run --force --help --json --no-backup --no-history --quiet --simulate --timeout --version --yes"
    "servoprog-cli program a.svo --|--adapter --adapters --backup-dir --bell --count --dry-run --force --help --json --log --no-history --quiet --simulate --stop-on-failure --timeout --version"
    "servoprog-cli set travel=1 --|--adapter --adapters --dry-run --help --json --no-history --quiet --simulate --timeout --version"
    "servoprog-cli program --c|--count"
    "servoprog-cli program --f|--force"
    "servoprog-cli write a.svo --f|--force"
    "servoprog-cli read -o |a.svo b.json folder"
    "servoprog-cli read --output |a.svo b.json folder"
    "servoprog-cli read --output a.json --j|--json"
    "servoprog-cli convert |a.svo b.json folder"
    "servoprog-cli convert a.svo |a.svo b.json folder"
    "servoprog-cli convert a.svo b.json |"
    "servoprog-cli convert a.svo b.json --f|--family"
    "servoprog-cli convert a.svo b.json --family |760 850 855"
    "servoprog-cli write |a.svo b.json folder"
    "servoprog-cli --json write |a.svo b.json folder"
    "servoprog-cli write a.svo |"
    "servoprog-cli program |a.svo b.json folder"
    "servoprog-cli diff |a.svo b.json folder servo"
    "servoprog-cli diff a.svo s|servo"
    "servoprog-cli diff a.svo servo |"
    "servoprog-cli flash |c.sfw folder"
    "servoprog-cli flash c.sfw --backup |a.svo b.json folder"
    "servoprog-cli write a.svo --backup-dir |folder"
    "servoprog-cli program a.svo --backup-dir folder |"
    "servoprog-cli --timeout |"
    "servoprog-cli --adapters |"
    "servoprog-cli program b.json --count |"
    "servoprog-cli --timeout=|"
    "servoprog-cli flash c.sfw --backup=|a.svo b.json folder"
    "servoprog-cli --adapter=/dev/nothing-here|"
    "servoprog-cli list |"
    "servoprog-cli history |export show"
    "servoprog-cli history show |"
    "servoprog-cli history --command |default flash program read restore write"
    "servoprog-cli history --servo SP --c|--command --csv"
    "servoprog-cli history export --csv |folder"
    "servoprog-cli restore --|--adapter --adapters --backup --backup-dir --dry-run --force --help --json --no-history --quiet --simulate --timeout --version --yes"
)

passed=0
failed=0
for case in "${cases[@]}"; do
    line=${case%%|*}
    expected=${case#*|}
    actual=$(complete_line "$line")
    if [[ $actual == "$expected" ]]; then
        ((passed++))
    else
        ((failed++))
        printf 'FAIL "%s"\n  expected: %s\n  actual:   %s\n' "$line" "$expected" "$actual"
    fi
done
# The same completion registered in an interactive bash on a real terminal (tmux), typed with Tab.
cat >rc <<RC
PS1='$ '
source /usr/share/bash-completion/bash_completion
source "$completion"
RC
socket=servoprog-completion-$$
tmux -L "$socket" new-session -d -x 120 -y 10 "bash --noprofile --rcfile rc -i"
# The last line of the screen once it is $1, or what it is after five seconds (tmux drops the
# blanks at the ends of lines).
screen_shows() {
    for _ in $(seq 50); do
        screen=$(tmux -L "$socket" capture-pane -p | sed '/^$/d' | tail -1)
        [[ $screen == "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}
expected='$ servoprog-cli --simulate flash c.sfw'
screen_shows '$' && tmux -L "$socket" send-keys 'servoprog-cli --simulate fl' Tab 'c' Tab
screen_shows "$expected"
tmux -L "$socket" kill-server
if [[ $screen == "$expected" ]]; then
    ((passed++))
else
    ((failed++))
    printf 'FAIL typing with Tab in bash\n  expected: %s\n  screen:   %s\n' "$expected" "$screen"
fi

echo "$passed passed, $failed failed"
((failed == 0))
