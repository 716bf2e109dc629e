#!/usr/bin/env bash
# kilnpack's man page as groff renders it: the sections people look for, the profile values as a list,
# the three exit statuses, and nothing groff warns about. Usage: man_page_test.sh <kilnpack.1>
set -euo pipefail
page=$1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[[ -z $warnings ]] || fail "groff warns: $warnings"
shown=$(groff -man -Tutf8 -rLL=80n -P-cbou "$page")

for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' EXAMPLES; do
    grep -qx "$section" <<<"$shown" || fail "no section $section"
done
for value in pruned full micro boot; do
    grep -qE "^ +• $value(:|\$)" <<<"$shown" || fail "the profile $value is not an item of its own"
done
grep -qE '• boot: +Phase +5\.0 +obj +8 +— +bootstrap +pack' <<<"$shown" || fail "the boot profile lacks its description"
for status in 0 1 2; do
    grep -qE "^ +$status +[A-Z]" <<<"$shown" || fail "exit status $status is not described"
done
grep -qE '^ +kilnpack portal\.dat portal\.qpx$' <<<"$shown" || fail "no example"
grep -qE '^ +--profile PROFILE$' <<<"$shown" || fail "options are not written as typed"

((failures == 0)) && echo "man page: every check passed"
((failures == 0))
