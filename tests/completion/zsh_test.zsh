# kilnpack's zsh completion, run by an interactive zsh under zpty: each line is typed with a Tab after
# it, and the matches (with what the listing shows for them) are caught on their way to compadd.
# Usage: zsh -f zsh_test.zsh <folder holding _kilnpack>
zmodload zsh/zpty
local folder=${1:A}
local scratch=$(mktemp -d)
local caught=$scratch/.caught
cd $scratch && touch a.dat b.dat -- -odd.dat && mkdir sub

zpty shell zsh -f -i
zpty -w shell "PS1='' PROMPT2='' caught=${(q)caught}"
zpty -w shell "fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D"
# Each match as "word<TAB>what the listing shows"; calls that only ask (-O, -A, -D) go straight through.
zpty -w shell 'compadd() {
  if (( ${@[(I)-[OAD]]} )); then builtin compadd "$@"; return; fi
  local -a hits shown; local -i i
  builtin compadd -O hits "$@"
  (( ${@[(I)-d]} )) && shown=("${(@P)${@[${@[(i)-d]}+1]}}")
  for (( i = 1; i <= $#hits; i++ )); do print -r -- "${hits[i]}"$'"'"'\t'"'"'"${shown[i]}" >> $caught; done
  builtin compadd "$@"
}'
# The shell's output is its own echo too: wait for what only running a command prints.
zpty -w shell 'print -r -- $((6*7))ready'
zpty -r shell ignored '*42ready*'

integer failures=0
# complete <line>: the matches caught for it, one per line
complete() {
  : >| $caught
  zpty -w -n shell "$1"$'\t'
  zpty -w shell $'\C-u''print -r -- $((6*7))done'
  zpty -r shell ignored '*42done*'
  cat $caught
}
# check <line> <expected words, sorted, space-separated>
check() {
  local got=${(j: :)${(o)${(f)"$(complete $1 | cut -f1)"}}}
  if [[ $got != $2 ]]; then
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

local boot=${(M)${(f)"$(complete 'kilnpack --profile b')"}:#boot*}
if [[ $boot != "boot"$'\t'"boot"*"-- Phase 5.0 obj 8 — bootstrap pack for the browser's"* ]]; then
  print -r -- "FAIL: the boot profile's description: got [$boot]"
  (( failures++ ))
fi

zpty -d shell
cd / && rm -rf $scratch
(( failures == 0 )) && print "zsh completion: every case passed"
(( failures == 0 ))
