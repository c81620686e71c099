#!/usr/bin/env bash
# scripts/make-card against hostile folders, with a card maker that passes
# everything and a cmake that only lays out the files the script copies: the
# card folder survives an output that is, holds or lies in it (exit status 2,
# one line, nothing built), and a folder name runs nothing: it builds, or is
# refused with one line and exit status 2; no build tree carries the name.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/belvo-makecard.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$scratch/bin"
cat >"$scratch/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
# Records its arguments; `-B TREE` lays out what make-card copies from TREE.
printf '%q ' "$@" >>"$BELVO_FAKE_LOG"; echo >>"$BELVO_FAKE_LOG"
while (($#)); do
  if [[ $1 == -B ]]; then mkdir -p "$2/src" && touch "$2/src/belvo3-sim" "$2/src/belvo3" "$2/src/Belvo3.exe"; fi
  shift
done
FAKE
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cardmaker"
chmod +x "$scratch/bin/cmake" "$scratch/bin/cardmaker"

# make_card CARD OUT: status, errors in $scratch/err, cmake's calls in $scratch/log
make_card() {
  : >"$scratch/log"
  (cd "$scratch/run" && PATH="$scratch/bin:$PATH" BELVO_FAKE_LOG="$scratch/log" BELVO_CARDMAKER="$scratch/bin/cardmaker" \
    BELVO_CARD_OUT="$2" BELVO_CARD_FILM=0 BELVO_CARD_PAGE=0 "$root/scripts/make-card" "$1" >/dev/null 2>"$scratch/err")
}
new_card() { mkdir -p "$1" && printf 'words\n' >"$1/texts.txt" && printf 'png' >"$1/photo.png"; }
mkdir "$scratch/run"

# The output place build-card/NAME/ against the card folder.
for where in is holds inside; do
  case $where in
    is) card=$scratch/$where/cards/mine out=$scratch/$where/cards ;;
    holds) card=$scratch/$where/mine/mine out=$scratch/$where ;;
    inside) card=$scratch/$where/mine out=$scratch/$where/mine ;;
  esac
  new_card "$card"
  make_card "$card" "$out"
  status=$?
  [[ $status == 2 ]] || fail "output $where the card folder: status $status, not 2"
  [[ $(wc -l <"$scratch/err") == 1 ]] || fail "output $where the card folder: not one line: $(cat "$scratch/err")"
  [[ -f $card/texts.txt && -f $card/photo.png ]] || fail "output $where the card folder: the folder lost its files"
  [[ -s $scratch/log ]] && fail "output $where the card folder: cmake ran: $(cat "$scratch/log")"
done
# Through a link to the folder too: real paths are compared.
new_card "$scratch/linked/cards/mine"
ln -s "$scratch/linked/cards" "$scratch/linked/out"
make_card "$scratch/linked/out/mine" "$scratch/linked/cards"
[[ $? == 2 && -f $scratch/linked/cards/mine/texts.txt ]] || fail "a link to the card folder: not refused"

# Hostile names: built under their own name, or refused with one line.
names=('$(touch PWNED)' '`touch PWNED`' 'a;touch PWNED' 'a&touch PWNED&' "it's mine" 'two words' 'a"b'
  'back\slash' '-dash' $'new\nline' $'tab\there' 'a[1]' '${HOME}' '(paren)' '#hash')
for n in "${names[@]}"; do
  shown=$(printf %q "$n")
  rm -rf "$scratch/hostile" && mkdir "$scratch/hostile"
  new_card "$scratch/hostile/$n"
  make_card "$scratch/hostile/$n" "$scratch/hostile/out"
  status=$?
  if [[ $status == 0 ]]; then
    [[ -f $scratch/hostile/out/$n/Belvo3.exe ]] || fail "$shown: built, but out/NAME holds no card"
    trees=$(ls -A "$scratch/hostile/out/.trees")
    [[ $trees =~ ^[0-9a-f]{16}$ ]] || fail "$shown: build trees not named by a hash: $trees"
  elif [[ $status == 2 ]]; then
    [[ $(wc -l <"$scratch/err") == 1 ]] || fail "$shown: refused, but not in one line: $(cat "$scratch/err")"
    [[ -s $scratch/log ]] && fail "$shown: refused after cmake ran"
  else
    fail "$shown: status $status: $(cat "$scratch/err")"
  fi
  found=$(find "$scratch" "$root" -maxdepth 2 -name PWNED -print -quit)
  [[ -z $found ]] && [[ ! -e $root/PWNED ]] || { fail "$shown: ran a command ($found)"; rm -f "$found"; }
  echo "$shown: status $status $(head -c 200 "$scratch/err")"
done

((failures == 0)) && echo "all cases passed"
((failures == 0))
