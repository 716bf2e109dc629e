# kilnpack's and kilndat's zsh completions, run by an interactive zsh under zpty: each line is typed with a Tab after
# it, and the matches (with what the listing shows for them) are caught on their way to compadd. Then
# the completion of a made-up command, oddtool, whose texts hold what zsh reads as its own syntax.
# Usage: zsh -f zsh_test.zsh <folder holding _kilnpack and _kilndat> <folder holding _oddtool>
zmodload zsh/zpty
local folder=${1:A} odd_folder=${2:A}
local scratch=$(mktemp -d)
local caught=$scratch/.caught
cd $scratch && touch a.dat b.dat -- -odd.dat && mkdir sub

zpty shell zsh -f -i
zpty -w shell "PS1='' PROMPT2='' caught=${(q)caught}"
zpty -w shell 'stty columns 400'  # a listing as wide as its longest description
zpty -w shell "fpath=(${(q)folder} ${(q)odd_folder} \$fpath); autoload -Uz compinit; compinit -u -D"
# Each match as "word<TAB>what the listing shows"; calls that only ask (-O, -A, -D) go straight through.
zpty -w shell 'compadd() {
  if (( ${@[(I)-[OAD]]} )); then builtin compadd "$@"; return; fi
  local -a hits shown; local -i i
  builtin compadd -O hits "$@"
  (( ${@[(I)-d]} )) && shown=("${(@P)${@[${@[(i)-d]}+1]}}")
  for (( i = 1; i <= $#hits; i++ )); do print -r -- "${hits[i]}"$'"'"'\t'"'"'"${shown[i]}" >> $caught; done
  builtin compadd "$@"
}'
# Until the line editor reads, the terminal edits the line itself and takes the ^U below as its own
# erase-line, dropping what was typed before it: each line waits for the editor's word that it reads.
zpty -w shell 'zle-line-init() { print -rn -- $((6*7))reading }; zle -N zle-line-init'
# The shell's output is its own echo too: wait for what only running a command prints.
zpty -w shell 'print -r -- $((6*7))ready'
zpty -r shell ignored '*42ready*'

integer failures=0
# complete <line>: the matches caught for it, one per line
complete() {
  : >| $caught
  zpty -r shell ignored '*42reading*'
  zpty -w -n shell "$1"$'\t'
  zpty -w shell $'\C-u''print -r -- $((6*7))done'
  zpty -r shell ignored '*42done*'
  cat $caught
}
# check <line> <expected words, sorted, space-separated>
check() {
  local got=${(j: :)${(o)${(f)"$(complete $1 | cut -f1)"}}}
  if [[ $got != "$2" ]]; then
    print -r -- "FAIL: '$1': expected [$2], got [$got]"
    (( failures++ ))
  fi
}

check 'kilnpack --pro' '--profile'
check 'kilnpack a.dat --b' '--boot-landblock'
check 'kilnpack -' '--boot-landblock --help --profile --version -V -h -odd.dat'  # zsh offers files too
check 'kilnpack --profile ' 'boot full micro pruned'
check 'kilnpack a.dat --profile m' 'micro'
check 'kilnpack --profile=' 'boot full micro pruned'
check 'kilnpack --profile=fu' 'full'
check 'kilnpack --profile full --pro' ''
check 'kilnpack --boot-landblock ' ''
check 'kilnpack --boot-landblock=' ''
check 'kilnpack --help ' ''
check 'kilnpack -V --pro' ''
check 'kilnpack ' '-odd.dat a.dat b.dat sub'
check 'kilnpack x.dat a' 'a.dat'
check 'kilnpack eor/portal=a' 'a.dat'
check 'kilnpack a.dat -- -' '-odd.dat'

# described <line> <word> <description>: the listing shows the word with exactly that description
described() {
  setopt local_options extended_glob
  local caught_line=${(M)${(f)"$(complete $1)"}:#$2$'\t'*}
  local shown=${caught_line#*$'\t'}
  if [[ $shown != $2' '##'-- '$3 ]]; then
    print -r -- "FAIL: '$1': expected $2 described as [$3], got [$shown]"
    (( failures++ ))
  fi
}

described 'kilnpack --profile b' boot "Phase 5.0 obj 8 — bootstrap pack for the browser's manifest-mode resource source. See \`StripperManifest::boot\` for inclusion rules"

# kilndat: its commands (described), then each command's options and arguments by their place.
check 'kilndat ' 'compare extract info list map show verify'
check 'kilndat ver' 'verify'
described 'kilndat ' verify 'Every fault of each archive: its directory, every file, the free list, every block'
check 'kilndat compare -' '--help --json -h -odd.dat'
check 'kilndat extract a.dat --' '--decode --force --help --stdout --to --with'
check 'kilndat list ' '-odd.dat a.dat b.dat sub'
check 'kilndat list a.dat Tex' 'Texture'
check 'kilndat extract --to sub a.dat Tex' 'Texture'
check 'kilndat extract --to=sub a.dat Tex' 'Texture'
check 'kilndat extract a.dat --to ' 'sub'
check 'kilndat extract a.dat --decode --with ' '-odd.dat a.dat b.dat sub'
check 'kilndat map a.dat --to ' '-odd.dat a.dat b.dat sub'
check 'kilndat verify --jobs ' ''
check 'kilndat verify -j 2 a.dat ' '-odd.dat a.dat b.dat sub'
check 'kilndat compare a.dat b.dat ' '--help --json -h'  # no argument left: zsh offers the options
check 'kilndat list --help ' ''
check 'kilndat --version ' ''

# Backslashes, brackets and colons in option names, values and descriptions come out as written.
check 'oddtool --m' '--mode'
described 'oddtool --' --mode "'begins with a quote; holds a\\b [c] d:e"
described 'oddtool --' --level 'a:b [c] \d e'
check 'oddtool --mode ' 'a:b back\slash x[1]'
check 'oddtool --mode=' 'a:b back\slash x[1]'
described 'oddtool --mode ' 'a:b' 'colon: [bracketed] back\slash'
described 'oddtool --mode ' 'back\slash' '.dot first'
check 'oddtool x.dat a' 'a.dat'

zpty -d shell
cd / && rm -rf $scratch
(( failures == 0 )) && print "zsh completion: every case passed"
(( failures == 0 ))
