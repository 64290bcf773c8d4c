#!/usr/bin/env bash
# The completion of tarvo and tarvocfg, asked by bash as the shell asks it
# at a Tab: COMP_WORDS split as readline splits the line (blanks, and "="
# as a word of its own), with bash-completion's own helpers loaded where it
# is installed, and without them. The field names it offers are those
# tarvocfg --show prints.
# Usage: check_completion.sh BIN-DIR SOURCE-DIR
set -euo pipefail
bin=$1
source=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/work" "$tmp/work/NETS"
touch "$tmp/work/NET250.CFG" "$tmp/work/net469.cfg" "$tmp/work/NODELIST.351"
cp "$source/examples/net250/NET250.CFG" "$tmp/work/NET250.CFG"
fields=$("$bin/tarvocfg" --show "$tmp/work/NET250.CFG" | sed 's/=.*/=/' | sort | xargs)

cat >"$tmp/ask.bash" <<'ASK'
# ask LINE: the candidates for the last word of LINE, sorted, on one line.
ask() {
  local line=$1 word
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=()
  local rest=$line
  for word in $line; do
    while [[ $word == *=* ]]; do
      COMP_WORDS+=("${word%%=*}" "=")
      word=${word#*=}
    done
    COMP_WORDS+=("$word")
  done
  # An empty word after a trailing blank or "=".
  [[ $line == *" " ]] && COMP_WORDS+=("")
  [[ $line == *"=" ]] && COMP_WORDS=("${COMP_WORDS[@]:0:${#COMP_WORDS[@]}-1}" "")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}
ASK

status=0
check() {  # check MODE LINE EXPECTED
  local mode=$1 line=$2 expected=$3 got loader=
  [ "$mode" = bash-completion ] && loader='source /usr/share/bash-completion/bash_completion'
  got=$(cd "$tmp/work" && bash --norc --noprofile -c "$loader
source '$source/packaging/tarvo.bash-completion'
source '$tmp/ask.bash'
ask \"\$1\"" ask "$line" 2>&1)
  if [ "$got" = "$expected" ]; then
    echo "ok ($mode): '$line' -> $got"
  else
    echo "FAIL ($mode): '$line' -> '$got', expected '$expected'"; status=1
  fi
}
modes=(plain)
[ -f /usr/share/bash-completion/bash_completion ] && modes+=(bash-completion)
for mode in "${modes[@]}"; do
  check "$mode" 'tarvocfg --set NET250.CFG netN' 'netNumber='
  check "$mode" 'tarvocfg --set NET250.CFG NODELIST.351 message' \
    'messageBase= messageFormat= messageFrom= messageSubject= messageTo= messageType='
  check "$mode" 'tarvocfg --set NET250.CFG ' "--from $fields"
  check "$mode" 'tarvocfg --set NET250.CFG zoneNumber=2 ' "$fields"
  check "$mode" 'tarvocfg --set NET250.CFG messageFormat=' 'JAM MSG Squish'
  check "$mode" 'tarvocfg --set NET250.CFG messageType=e' 'echomail'
  check "$mode" 'tarvocfg ' 'NET250.CFG NETS/ net469.cfg'
  check "$mode" 'tarvocfg --show N' 'NET250.CFG NETS/'
  check "$mode" 'tarvocfg --set n' 'net469.cfg'
  check "$mode" 'tarvocfg --s' '--set --show'
  check "$mode" 'tarvocfg -' '--help --set --show --version -V -h'
  check "$mode" 'tarvo ' 'NET250.CFG NETS/ net469.cfg'
  check "$mode" 'tarvo --new' '--new --new-only'
  check "$mode" 'tarvo --old NODE' 'NODELIST.351'
done
exit $status
