#!/usr/bin/env bash
# kilnpack's bash completion, loaded by name by bash-completion's loader as an installed script is, then
# run by bash itself: COMP_WORDS and COMP_CWORD in, COMPREPLY out, as bash hands them over ("=" breaks
# words). Usage: bash_test.sh <completion script>
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/user/completions" "$scratch/work" && cp "$1" "$scratch/user/completions/kilnpack"
cd "$scratch/work" && touch a.dat b.dat -- -odd.dat && mkdir sub
export BASH_COMPLETION_USER_DIR=$scratch/user
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
_completion_loader kilnpack
[[ $(complete -p kilnpack) == "complete -F _kilnpack kilnpack" ]] || {
    echo "FAIL: bash-completion did not load the script for kilnpack"
    exit 1
}

failures=0
# check <expected replies, sorted, space-separated> <word>...; the last word is the one being completed.
check() {
    local expected=$1 got
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _kilnpack
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: ${*@Q}: expected [$expected], got [$got]"
        failures=$((failures + 1))
    fi
}

check '--profile' kilnpack --pro
check '--boot-landblock' kilnpack a.dat --b
check '--boot-landblock --help --profile --version -V -h' kilnpack -
check 'boot full micro pruned' kilnpack --profile ''
check 'micro' kilnpack a.dat --profile m
check 'boot full micro pruned' kilnpack --profile =
check 'full' kilnpack --profile = fu
check '--profile=full' kilnpack --profile=fu
check '-odd.dat a.dat b.dat sub' kilnpack --profile Full ''
check '' kilnpack --boot-landblock ''
check '' kilnpack --boot-landblock = ''
check '' kilnpack --help ''
check '' kilnpack -V --pro
check '-odd.dat a.dat b.dat sub' kilnpack ''
check 'a.dat' kilnpack x.dat a
check '-odd.dat a.dat b.dat sub' kilnpack eor/portal = ''
check 'a.dat' kilnpack eor/portal = a
check '-odd.dat' kilnpack a.dat -- -
check '--profile' kilnpack --profile micro a.dat --pro

((failures == 0)) && echo "bash completion: every case passed"
((failures == 0))
