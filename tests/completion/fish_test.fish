# kilnpack's and kilndat's fish completions, found by name in a completion folder as an installed script is (fish looks
# only for commands it can run), and run by fish itself through `complete -C`.
# Usage: fish --no-config fish_test.fish <folder holding kilnpack.fish and kilndat.fish> <folder holding both programs>
set -p fish_complete_path (realpath $argv[1])
set -p PATH (realpath $argv[2])
set -l scratch (mktemp -d)
cd $scratch; and touch a.dat b.dat -- -odd.dat; and mkdir sub

set -g failures 0
# check <command line> <expected completions, sorted, space-separated>
function check --argument-names line expected
    set -l got (complete -C "$line" | string split -f1 \t | env LC_ALL=C sort | string join ' ')
    if test "$got" != "$expected"
        echo "FAIL: '$line': expected [$expected], got [$got]"
        set -g failures (math $failures + 1)
    end
end

check 'kilnpack --pro' '--profile'
check 'kilnpack a.dat --b' '--boot-landblock'
check 'kilnpack -' '--boot-landblock --help --profile --version -V -h -odd.dat'  # fish offers files too
check 'kilnpack --profile ' 'boot full micro pruned'
check 'kilnpack a.dat --profile m' 'micro'
check 'kilnpack --profile=' '--profile=boot --profile=full --profile=micro --profile=pruned'
check 'kilnpack --profile=fu' '--profile=full'
check 'kilnpack --boot-landblock ' ''
check 'kilnpack --boot-landblock=' ''
check 'kilnpack --help ' ''
check 'kilnpack -V --pro' ''
check 'kilnpack ' '-odd.dat a.dat b.dat sub/'
check 'kilnpack x.dat a' 'a.dat'
check 'kilnpack eor/portal=a' 'eor/portal=a.dat'

set -l boot (complete -C 'kilnpack --profile b')
set -l described 'boot'\t'Phase 5.0 obj 8 — bootstrap pack for the browser\'s manifest-mode resource source. See `StripperManifest::boot` for inclusion rules'
if test "$boot" != "$described"
    echo "FAIL: the boot profile's description: got [$boot]"
    set -g failures (math $failures + 1)
end

# kilndat: its commands, then each command's options and arguments by their place.
check 'kilndat ' 'compare extract info list map show verify'
check 'kilndat ver' 'verify'
check 'kilndat -' '--help --version -V -h'
check 'kilndat compare -' '--help --json -h -odd.dat'
check 'kilndat extract a.dat --' '--decode --force --help --stdout --to --with'
check 'kilndat list ' '-odd.dat a.dat b.dat sub/'
check 'kilndat list a.dat Tex' 'Texture'
check 'kilndat extract --to sub a.dat Tex' 'Texture'
check 'kilndat extract a.dat --to ' 'sub/'
check 'kilndat extract a.dat --decode --with ' '-odd.dat a.dat b.dat sub/'
check 'kilndat map a.dat --to ' '-odd.dat a.dat b.dat sub/'
check 'kilndat verify --jobs ' ''
check 'kilndat verify -j 2 a.dat ' '-odd.dat a.dat b.dat sub/'
check 'kilndat list --help ' ''
check 'kilndat --version ' ''

cd /; and rm -rf $scratch
test $failures -eq 0; and echo "fish completion: every case passed"
test $failures -eq 0
