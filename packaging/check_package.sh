#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it as a user gets
# it: its file list, its dependencies, stripped programs, and the packaged
# tarvo running the packaged example as the build tree's tarvo does.
# Usage: check_package.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1
source=$2
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (Debian: cmake, dpkg-dev, file)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/pkg/tarvo_1.00_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "no package made"; cat "$tmp/cpack.log"; exit 1; }

status=0
expected='./usr/
./usr/bin/
./usr/bin/tarvo
./usr/bin/tarvocfg
./usr/share/
./usr/share/doc/
./usr/share/doc/tarvo/
./usr/share/doc/tarvo/README.md
./usr/share/doc/tarvo/examples/
./usr/share/doc/tarvo/examples/README.md
./usr/share/doc/tarvo/examples/net250/
./usr/share/doc/tarvo/examples/net250/BOTTOM.TXT
./usr/share/doc/tarvo/examples/net250/NET250.CFG
./usr/share/doc/tarvo/examples/net250/NODELIST.122
./usr/share/doc/tarvo/examples/net250/NODELIST.351
./usr/share/doc/tarvo/examples/net250/TOP.TXT
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/tarvo.1
./usr/share/man/man1/tarvocfg.1
./usr/share/man/man5/
./usr/share/man/man5/tarvo.cfg.5'
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sort)
if [ "$files" != "$expected" ]; then
  echo "file list differs:"; diff <(echo "$expected") <(echo "$files") || true; status=1
fi
# Programs executable, everything else plain readable files.
modes=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $6}')
if grep -v -e '^-rwxr-xr-x ./usr/bin/' -e '^-rw-r--r-- ./usr/share/' <<<"$modes"; then
  echo "files with unexpected modes (above)"; status=1
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
if ! grep -q 'libc6 (>= ' <<<"$depends"; then
  echo "the dependencies do not come from dpkg-shlibdeps"; status=1
fi
[ "$(dpkg-deb -f "$deb" Package)" = tarvo ] || { echo "wrong package name"; status=1; }

dpkg-deb -x "$deb" "$tmp/root"
# The unpacked package's install prefix, inside the temporary directory.
installed="$tmp/root/usr"
bindir="$installed/bin"
for program in tarvo tarvocfg; do
  if ! file -b "$bindir/$program" | grep -q ', stripped'; then
    echo "$program is not stripped: $(file -b "$bindir/$program")"; status=1
  fi
done

# The packaged example, run by the packaged tarvo and by the build's.
for who in packaged built; do
  cp -r "$installed/share/doc/tarvo/examples/net250" "$tmp/$who"
  chmod -R u+w "$tmp/$who"
  touch -t 201405021200 "$tmp/$who/NODELIST.122"
  touch -t 202412161200 "$tmp/$who/NODELIST.351"
done
(cd "$tmp/packaged" && "$bindir/tarvo" NET250.CFG >"$tmp/packaged.out")
(cd "$tmp/built" && "$build/bin/tarvo" NET250.CFG >"$tmp/built.out")
if ! grep -q '^Sending message (MAIL/NLCHANGE) \.\.\. Finished!$' "$tmp/packaged.out"; then
  echo "the packaged tarvo did not post:"; cat "$tmp/packaged.out"; status=1
fi
for f in NET250.RPT MAIL/nlchange.jhr MAIL/nlchange.jdx; do
  [ -s "$tmp/packaged/$f" ] || { echo "the packaged run made no $f"; status=1; continue; }
done
if ! cmp "$tmp/packaged/NET250.RPT" "$tmp/built/NET250.RPT"; then
  echo "the packaged tarvo's report differs from the build's"; status=1
fi
cmp "$tmp/packaged.out" "$tmp/built.out" || { echo "the transcripts differ"; status=1; }
"$bindir/tarvocfg" --show "$tmp/packaged/NET250.CFG" | grep -qx 'netNumber=250' ||
  { echo "the packaged tarvocfg does not read the example"; status=1; }
exit $status
