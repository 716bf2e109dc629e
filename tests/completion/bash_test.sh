#!/usr/bin/env bash
# kilnpack's and kilndat's bash completions, each loaded by name by bash-completion's loader as an installed
# script is, then run by bash itself: COMP_WORDS and COMP_CWORD in, COMPREPLY out, as bash hands them over
# ("=" breaks words). Usage: bash_test.sh <folder holding kilnpack.bash and kilndat.bash>
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/user/completions" "$scratch/work"
for program in kilnpack kilndat; do cp "$1/$program.bash" "$scratch/user/completions/$program"; done
cd "$scratch/work" && touch a.dat b.dat -- -odd.dat && mkdir sub
export BASH_COMPLETION_USER_DIR=$scratch/user
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
for program in kilnpack kilndat; do
    _completion_loader $program
    [[ $(complete -p $program) == "complete -F _$program $program" ]] || {
        echo "FAIL: bash-completion did not load the script for $program"
        exit 1
    }
done

failures=0
# check <expected replies, sorted, space-separated> <word>...; the last word is the one being completed.
check() {
    local expected=$1 got
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    "_$1"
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

# kilndat: the command first, then each command's options, the values of its options, and its arguments by
# their place: archives are files, a selection is type names.
check 'compare extract info list map show verify' kilndat ''
check 'verify' kilndat ver
check '--help --version -V -h' kilndat -
check '--help --json -h' kilndat compare -
check '--decode --force --help --stdout --to --with -f -h' kilndat extract a.dat -
check '-odd.dat a.dat b.dat sub' kilndat list ''
check 'Texture' kilndat list a.dat Tex
check 'Texture' kilndat extract --to sub a.dat Tex
check 'Texture' kilndat extract --to = sub a.dat Tex
check 'sub' kilndat extract a.dat --to ''
check 'sub' kilndat extract a.dat --to = ''
check '-odd.dat a.dat b.dat sub' kilndat extract a.dat --decode --with ''
check 'Texture' kilndat show a.dat Tex
check '-odd.dat a.dat b.dat sub' kilndat map a.dat --to ''
check '--force --help --to -f -h' kilndat map a.dat -
check '' kilndat verify --jobs ''
check '-odd.dat a.dat b.dat sub' kilndat verify -j 2 a.dat ''
check '-odd.dat a.dat b.dat sub' kilndat compare a.dat ''
check '' kilndat compare a.dat b.dat ''
check '' kilndat list --help ''
check '' kilndat --version ''
check '-odd.dat' kilndat info -- -
check 'Texture' kilndat list -- -odd.dat Tex

((failures == 0)) && echo "bash completion: every case passed"
((failures == 0))
