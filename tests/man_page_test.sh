#!/usr/bin/env bash
# kilnpack's man page as groff renders it: the sections people look for, the profile values as a list,
# each option's default, the three exit statuses, the colour variables, and nothing groff warns about. Then the page of a
# made-up command whose texts roff would otherwise read as its own syntax: each comes out as written.
# Then kilndat's page: its commands, each with its own arguments and options, the type names a selection
# takes, what verify checks, and the exit statuses.
# Usage: man_page_test.sh <kilnpack.1> <oddtool.1> <kilndat.1>
set -euo pipefail
page=$1
odd_page=$2
kilndat_page=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# render <page>: the page as a reader sees it, after checking that groff has nothing to say about it
render() {
    local warnings
    warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1)
    [[ -z $warnings ]] || fail "groff warns about $1: $warnings"
    groff -man -Tutf8 -rLL=200n -P-cbou "$1"
}

# entry <shown page> <heading>: the lines of the entry under that heading, up to the next heading
entry() {
    awk -v heading="$2" '
        /^       [^ ]/ { inside = ($0 == "       " heading) || index($0, "       " heading "  ") == 1 }
        inside' <<<"$1"
}

shown=$(render "$page")

for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' ENVIRONMENT EXAMPLES; do
    grep -qx "$section" <<<"$shown" || fail "no section $section"
done
for value in pruned full micro boot; do
    grep -qE "^ +• $value(:|\$)" <<<"$shown" || fail "the profile $value is not an item of its own"
done
grep -qE '• boot: +Phase +5\.0 +obj +8 +— +bootstrap +pack' <<<"$shown" || fail "the boot profile lacks its description"
for status in 0 1 2; do
    grep -qE "^ +$status +[A-Z]" <<<"$shown" || fail "exit status $status is not described"
done
flowing=$(tr -s ' \n' ' ' <<<"$shown") # the prose as one line, wherever groff breaks it
for status in 1 2; do
    grep -qF "(exit status $status)" <<<"$flowing" || fail "no check of the request is said to end with status $status"
done
grep -qF 'DAT archive of the last retail layout' <<<"$flowing" || fail "the checks do not say that inputs are read as archives"
grep -qE '^ +kilnpack portal\.dat portal\.qpx$' <<<"$shown" || fail "no example"
for variable in NO_COLOR CLICOLOR_FORCE CLICOLOR TERM; do
    [[ -n $(entry "$shown" "$variable") ]] || fail "the environment variable $variable is not described"
done
grep -qE '^ +--profile PROFILE$' <<<"$shown" || fail "options are not written as typed"

# Each option with its default, as the help shows them; none where the help shows none.
declare -A defaults=([--profile PROFILE]=full [--boot-landblock BOOT_LANDBLOCK]=0xA9B4 [-h, --help]= [-V, --version]=)
for option in "${!defaults[@]}"; do
    found=$(entry "$shown" "$option")
    [[ -n $found ]] || fail "no entry for $option"
    got=$(grep -oE 'Default: .*' <<<"$found" || true)
    expected=${defaults[$option]:+Default: ${defaults[$option]}.}
    [[ $got == "$expected" ]] || fail "$option: expected [$expected], got [$got]"
done
grep -qE '^       --  +Ends the options: every argument after it is a path, even one that begins with -, as in kilnpack -- -old\.dat old\.qpx\.$' \
    <<<"$shown" || fail "'--' is not described"

# Texts that begin with "." or "'", or hold a backslash, stay text.
odd=$(render "$odd_page")
# section <shown page> <heading>: the lines under that heading, up to the next
section() {
    awk -v heading="$2" '/^[A-Z][A-Z ]*$/ { inside = ($0 == heading); next } inside' <<<"$1"
}
# The title upper-cases the program's letters and nothing else; the positional argument is described
# among the description, each option under OPTIONS, and neither in the other's place.
[[ $(head -n 1 <<<"$odd") == "ODD-TOOL2(1) "* ]] || fail "the made-up page's title is not ODD-TOOL2(1)"
grep -qxF 'IN:[1]\FILE' <<<"$(section "$odd" DESCRIPTION | sed 's/^ *//')" ||
    fail "the positional argument is not described under DESCRIPTION"
for option in '--mode MO:DE' '--level LEVEL' '-h, --help'; do
    grep -qxF -- "$option" <<<"$(section "$odd" OPTIONS | sed 's/^ *//')" || fail "$option is not under OPTIONS"
    grep -qxF -- "$option" <<<"$(section "$odd" DESCRIPTION | sed 's/^ *//')" && fail "$option is under DESCRIPTION"
done
grep -qxF 'IN:[1]\FILE' <<<"$(section "$odd" OPTIONS | sed 's/^ *//')" && fail "the positional argument is under OPTIONS"
for line in ".begins with a dot, as a roff request does." "'begins with a quote; holds a\\b [c] d:e." \
    "a:b [c] \\d e." "• back\\slash: .dot first." "• a:b: colon: [bracketed] back\\slash." "Default: .dot." \
    "--mode MO:DE" "IN:[1]\\FILE"; do
    grep -qxF -- "$line" <<<"$(sed 's/^ *//' <<<"$odd")" || fail "the made-up page does not show [$line]"
done

kilndat=$(render "$kilndat_page")
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS 'EXIT STATUS' ENVIRONMENT EXAMPLES; do
    grep -qx "$section" <<<"$kilndat" || fail "kilndat: no section $section"
done
for command in info list verify compare extract; do
    grep -qE "^       kilndat $command \[OPTIONS\] " <<<"$kilndat" || fail "kilndat: no synopsis of $command"
    grep -qx "   $command" <<<"$kilndat" || fail "kilndat: $command has no entry"
done
grep -qE '^       kilndat list \[OPTIONS\] ARCHIVE \[SELECTION\.\.\.\]$' <<<"$kilndat" ||
    fail "kilndat: an optional selection is not shown as one"
extract=$(awk '/^   extract$/ { inside = 1 } /^[A-Z]/ { inside = 0 } inside' <<<"$kilndat")
for option in '--to DIR' '--stdout' '-f, --force'; do
    grep -qE "^ +$option( |\$)" <<<"$extract" || fail "kilndat: extract's entry lacks $option"
done
flowing_kilndat=$(tr -s ' \n' ' ' <<<"$kilndat")
for phrase in 'Possible values: Unknown, Iteration, GfxObj,' 'LandblockInfo, EnvCell.' 'no block claimed twice' \
    '2: They cannot be compared' \
    'never into a pipe or a file' 'kilndat extract client_portal.dat Texture --to textures'; do
    grep -qF -- "$phrase" <<<"$flowing_kilndat" || fail "kilndat: the page does not say [$phrase]"
done
for status in 0 1 2; do
    grep -qE "^ +$status +[A-Z]" <<<"$kilndat" || fail "kilndat: exit status $status is not described"
done

((failures == 0)) && echo "man page: every check passed"
((failures == 0))
