#!/usr/bin/env bash
# Builds the Debian package from a release build tree and checks it as
# Debian and a user get it: lintian's verdict, its file list and modes, its
# dependencies, compressed man pages, hardened and stripped programs, the
# copyright file and the changelog, a plain install that leaves the package's
# own files out, and the packaged tarvo running the packaged example as the
# test build's tarvo does.
# Usage: check_package.sh PACKAGE-BUILD-DIR TEST-BUILD-DIR SOURCE-DIR
set -euo pipefail
pkgbuild=$1
build=$2
source=$3
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file lintian readelf; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is not installed (Debian: cmake, dpkg-dev, file, lintian, binutils)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The runs of tarvo keep their state here, not in the user's ~/.local/state.
export XDG_STATE_HOME="$tmp/state"

cpack -G DEB --config "$pkgbuild/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/pkg/tarvo_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "no package made"; cat "$tmp/cpack.log"; exit 1; }
echo "Package: $(basename "$deb")"

status=0
# lintian as a Debian developer runs it: no tag at all, overridden ones
# aside (the override file says why).
# A package it could not read gives no tag and a status other than 0:
# silence is a verdict only with status 0.
lintianStatus=0
lintian --pedantic --display-info --show-overrides "$deb" >"$tmp/lintian.log" 2>&1 || lintianStatus=$?
grep -v '^running with root privileges' "$tmp/lintian.log" || true
if grep -E '^[EWIPX]: ' "$tmp/lintian.log" >/dev/null; then
  echo "lintian reports tags (above)"; status=1
elif [ "$lintianStatus" -ne 0 ]; then
  echo "lintian did not check the package (exit status $lintianStatus, above)"; status=1
else
  echo "lintian: no error, warning or informational tag"
fi

version=$(dpkg-deb -f "$deb" Version)
[ "$version" = "$("$pkgbuild/bin/tarvo" --version | sed -n '1s/^tarvo //p')-1" ] ||
  { echo "package version $version is not tarvo's version plus revision 1"; status=1; }

# The files of a plain install (cmake --install), and those only the
# package has: its changelog and lintian overrides.
installed_files='bin/
bin/tarvo
bin/tarvocfg
share/
share/doc/
share/doc/tarvo/
share/doc/tarvo/README.md
share/doc/tarvo/copyright
share/doc/tarvo/examples/
share/doc/tarvo/examples/README.md
share/doc/tarvo/examples/logrotate.d/
share/doc/tarvo/examples/logrotate.d/tarvo
share/doc/tarvo/examples/net250/
share/doc/tarvo/examples/net250/BOTTOM.TXT
share/doc/tarvo/examples/net250/NET250.CFG
share/doc/tarvo/examples/net250/NODELIST.122
share/doc/tarvo/examples/net250/NODELIST.351
share/doc/tarvo/examples/net250/TOP.TXT
share/doc/tarvo/examples/systemd/
share/doc/tarvo/examples/systemd/tarvo@.service
share/doc/tarvo/examples/systemd/tarvo@.timer
share/man/
share/man/man1/
share/man/man1/tarvo.1.gz
share/man/man1/tarvocfg.1.gz
share/man/man5/
share/man/man5/tarvo.cfg.5.gz'
package_only='share/doc/tarvo/changelog.Debian.gz
share/lintian/
share/lintian/overrides/
share/lintian/overrides/tarvo'
expected=$( (echo "$installed_files"; echo "$package_only") | sed 's|^|./usr/|' | sort)
expected=$(printf './usr/\n%s' "$expected")
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sort)
if [ "$files" != "$expected" ]; then
  echo "file list differs:"; diff <(echo "$expected") <(echo "$files") || true; status=1
fi
echo "Files:"; sed 's/^/  /' <<<"$files"
cmake --install "$pkgbuild" --prefix "$tmp/local" >/dev/null
local_files=$(cd "$tmp/local" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | sort)
if [ "$local_files" != "$(sort <<<"$installed_files")" ]; then
  echo "a plain install differs:"; diff <(sort <<<"$installed_files") <(echo "$local_files") || true; status=1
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
# libarchive is loaded when an archive is met, so named by hand.
if ! grep -q 'libarchive[0-9]' <<<"$depends"; then
  echo "the dependencies do not name libarchive"; status=1
fi
[ "$(dpkg-deb -f "$deb" Package)" = tarvo ] || { echo "wrong package name"; status=1; }

dpkg-deb -x "$deb" "$tmp/unpacked"
# The unpacked package's install prefix, inside the temporary directory.
installed="$tmp/unpacked/usr"
bindir="$installed/bin"
doc="$installed/share/doc/tarvo"

# Man pages as Debian ships them: gzip at its best, no name or time inside.
for page in man1/tarvo.1 man1/tarvocfg.1 man5/tarvo.cfg.5; do
  kind=$(file -b "$installed/share/man/$page.gz")
  echo "$page.gz: $kind"
  if ! grep -q '^gzip compressed data, max compression' <<<"$kind" || grep -q -e 'was "' -e 'last modified' <<<"$kind"; then
    echo "$page.gz is not compressed with gzip -9n"; status=1
  fi
done

# Hardened as dpkg-buildflags asks (bind-now, relro, PIE, stack protector,
# fortified calls), stripped, without the compilers' .comment section.
for program in tarvo tarvocfg; do
  f="$bindir/$program"
  dynamic=$(readelf -dW "$f")
  symbols=$(readelf --dyn-syms -W "$f")
  fortified=$( (grep -o "__[a-z0-9_]*_chk\b" <<<"$symbols" || true) | sort -u | xargs)
  echo "$program: $(grep -o 'Flags: .*' <<<"$dynamic"), fortified: $fortified"
  grep -q '(FLAGS) *BIND_NOW' <<<"$dynamic" || { echo "$program: no BIND_NOW"; status=1; }
  grep -q 'Flags: .*NOW.*PIE' <<<"$dynamic" || { echo "$program: not NOW and PIE"; status=1; }
  grep -q GNU_RELRO <<<"$(readelf -lW "$f")" || { echo "$program: no RELRO segment"; status=1; }
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "$program: no stack protector"; status=1; }
  [ -n "$fortified" ] || { echo "$program: no fortified calls"; status=1; }
  if grep -q -e ' \.comment ' -e ' \.note ' <<<"$(readelf -SW "$f")"; then
    echo "$program has a .comment or .note section"; status=1
  fi
  if ! grep -q ', stripped' <<<"$(file -b "$f")"; then
    echo "$program is not stripped: $(file -b "$f")"; status=1
  fi
done

# The machine-readable copyright file: the holder and years --version
# names, under the licence of LICENSE, word for word.
echo "copyright:"; sed -n '1,/^License:/p' "$doc/copyright" | sed 's/^/  /'
[ "$(head -1 "$doc/copyright")" = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
  { echo "copyright is not in the machine-readable format"; status=1; }
notice=$("$bindir/tarvo" --version | sed -n '2s/^Copyright (C) \(.*\)\.$/\1/p')
grep -qx "Copyright: $notice" "$doc/copyright" ||
  { echo "copyright does not name '$notice'"; status=1; }
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ \.$//; s/^ //' >"$tmp/licence"
sed '1,/^Copyright /d' "$source/LICENSE" | sed '/./,$!d' >"$tmp/LICENSE.text"
cmp -s "$tmp/licence" "$tmp/LICENSE.text" ||
  { echo "the copyright file's licence differs from LICENSE:"; diff "$tmp/LICENSE.text" "$tmp/licence" || true; status=1; }

# The changelog's newest entry is the package's version.
gzip -dc "$doc/changelog.Debian.gz" >"$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] ||
  { echo "changelog.Debian's newest entry is not $version"; status=1; }

# The packaged example, run by the packaged tarvo and by the build's.
for who in packaged built; do
  cp -r "$doc/examples/net250" "$tmp/$who"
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
grep -qx 'netNumber=250' <<<"$("$bindir/tarvocfg" --show "$tmp/packaged/NET250.CFG")" ||
  { echo "the packaged tarvocfg does not read the example"; status=1; }
for program in tarvo tarvocfg; do
  "$bindir/$program" --version >"$tmp/version"
  cmp -s "$tmp/version" <("$build/bin/$program" --version) ||
    { echo "the packaged $program --version differs from the build's"; status=1; }
  echo "$program --version:"; sed 's/^/  /' "$tmp/version"
done
exit $status
