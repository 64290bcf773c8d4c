#!/usr/bin/env bash
# The man pages, as they are installed (compressed), render without a
# warning and name the copyright and licence that --version prints, and
# tarvo.cfg(5) describes every field that tarvocfg --show prints.
# Usage: check_man_pages.sh MAN-DIR BIN-DIR (the build's man and bin)
set -euo pipefail
pages=$1
bin=$2
command -v man >/dev/null || { echo "man is not installed (Debian: man-db)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

status=0
# The page's COPYRIGHT section is the --version text after its first line.
copyright=$("$bin/tarvo" --version | sed -n '2,$p' | sed 's/(C)/©/')
for page in tarvo.1 tarvocfg.1 tarvo.cfg.5; do
  if ! gzip -t "$pages/$page.gz" 2>/dev/null; then
    echo "$page.gz: missing or not gzip"; status=1; continue
  fi
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$pages/$page.gz" >"$tmp/out" 2>"$tmp/err" || true
  if [ -s "$tmp/err" ]; then
    echo "$page: warnings:"; cat "$tmp/err"; status=1
  fi
  if ! grep -q '^NAME' "$tmp/out"; then
    echo "$page: did not render"; status=1
  fi
  section=$(sed -n '/^COPYRIGHT/,/^[A-Z]/{/^ /p}' "$tmp/out" | sed 's/^ *//')
  if [ "$section" != "$copyright" ]; then
    echo "$page: the COPYRIGHT section differs from --version:"
    diff <(echo "$copyright") <(echo "$section") || true; status=1
  fi
done

"$bin/tarvocfg" --set "$tmp/NEW.CFG"
for name in $("$bin/tarvocfg" --show "$tmp/NEW.CFG" | cut -d= -f1); do
  if ! grep -q "^\.BR \"[0-9]*, [0-9]*: $name\"" "$pages/tarvo.cfg.5"; then
    echo "tarvo.cfg.5: no entry for the field $name"; status=1
  fi
done

# Each entry's offset: a value set by name shows up there.
while read -r offset name kind; do
  rm -f "$tmp/ONE.CFG"
  case $kind in
    text) "$bin/tarvocfg" --set "$tmp/ONE.CFG" "$name=1"; want="1 49" ;;
    address) "$bin/tarvocfg" --set "$tmp/ONE.CFG" "$name=1:2/3.4"; want="1 0 2 0 3 0 4 0" ;;
    *) "$bin/tarvocfg" --set "$tmp/ONE.CFG" "$name=1"; want="1" ;;
  esac
  got=$(od -An -tu1 -j "$offset" -N "$(wc -w <<<"$want")" "$tmp/ONE.CFG" | xargs)
  if [ "$got" != "$want" ]; then
    echo "tarvo.cfg.5: $name is not at offset $offset (found $got)"; status=1
  fi
done < <(sed -n 's/^\.BR "\([0-9]*\), [0-9]*: \([a-zA-Z]*\)" " (\([a-z]*\).*/\1 \2 \3/p' "$pages/tarvo.cfg.5")
exit $status
