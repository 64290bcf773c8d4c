#!/usr/bin/env bash
# Builds the source package as Debian does, from a copy of the tree that
# holds what a fresh clone holds (the files git tracks, as they are in the
# work tree): dpkg-buildpackage twice with one SOURCE_DATE_EPOCH, and checks
# that the two .deb files are byte-identical, that lintian finds no error
# or warning on the .changes, and what the package holds: its file list and
# modes, compressed documents and man pages, hardened programs, the
# copyright file, units that nothing enables, and the packaged tarvo running
# the packaged example as the test build's tarvo does. The first build's
# files are left in TEST-BUILD-DIR/debian-package/.
# Usage: check_package.sh TEST-BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1
source=$2
for tool in dpkg-buildpackage dh dpkg-deb file git lintian readelf; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is not installed (Debian: dpkg-dev, debhelper, file, git, lintian, binutils)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The runs of tarvo keep their state here, not in the user's ~/.local/state.
export XDG_STATE_HOME="$tmp/state"
export SOURCE_DATE_EPOCH=1767225600
export DEB_BUILD_OPTIONS="parallel=${TARVO_PACKAGE_JOBS:-4}"

tree=$tmp/src/tarvo-1.00
mkdir -p "$tree"
(cd "$source" && git ls-files -z | xargs -0 cp --parents -t "$tree")
status=0
for round in 1 2; do
  (cd "$tree" && dpkg-buildpackage -us -uc) >"$tmp/build$round.log" 2>&1 ||
    { tail -60 "$tmp/build$round.log"; echo "dpkg-buildpackage failed (round $round)"; exit 1; }
  mkdir "$tmp/out$round"
  mv "$tmp"/src/tarvo_* "$tmp"/src/tarvo-dbgsym_* "$tmp/out$round/" 2>/dev/null || true
done
deb=$(echo "$tmp"/out1/tarvo_*_*.deb)
[ -f "$deb" ] || { echo "no package made"; ls "$tmp/out1"; exit 1; }
echo "Built: $(cd "$tmp/out1" && echo *)"
# Kept for CI's autopkgtest (.ci/run), which installs them.
rm -rf "$build/debian-package"
mkdir "$build/debian-package"
cp "$tmp"/out1/* "$build/debian-package/"

# Reproducible: the same tree and SOURCE_DATE_EPOCH give the same bytes.
for f in "$tmp"/out1/*.deb "$tmp"/out1/*.tar.*; do
  if cmp "$f" "$tmp/out2/$(basename "$f")"; then
    echo "reproducible: $(basename "$f")"
  else
    echo "$(basename "$f") differs between two builds"; status=1
  fi
done

# lintian as a Debian developer runs it on an upload: no error or warning
# (an override would carry a comment that says why; the package needs
# none). A package it could not read gives no tag and a status other than 0.
lintianStatus=0
lintian --pedantic --display-info --show-overrides "$tmp"/out1/*.changes >"$tmp/lintian.log" 2>&1 || lintianStatus=$?
grep -v '^running with root privileges' "$tmp/lintian.log" || true
if grep -E '^[EW]: ' "$tmp/lintian.log" >/dev/null; then
  echo "lintian reports errors or warnings (above)"; status=1
elif [ "$lintianStatus" -ne 0 ]; then
  echo "lintian did not check the package (exit status $lintianStatus, above)"; status=1
else
  echo "lintian: no error or warning"
fi

version=$(dpkg-deb -f "$deb" Version)
[ "$version" = "$("$build/bin/tarvo" --version | sed -n '1s/^tarvo //p')" ] ||
  { echo "package version $version is not tarvo's version"; status=1; }

expected='./
./usr/
./usr/bin/
./usr/bin/tarvo
./usr/bin/tarvocfg
./usr/lib/
./usr/lib/systemd/
./usr/lib/systemd/system/
./usr/lib/systemd/system/tarvo@.service
./usr/lib/systemd/system/tarvo@.timer
./usr/share/
./usr/share/bash-completion/
./usr/share/bash-completion/completions/
./usr/share/bash-completion/completions/tarvo
./usr/share/bash-completion/completions/tarvocfg
./usr/share/doc/
./usr/share/doc/tarvo/
./usr/share/doc/tarvo/README.md.gz
./usr/share/doc/tarvo/changelog.gz
./usr/share/doc/tarvo/copyright
./usr/share/doc/tarvo/examples/
./usr/share/doc/tarvo/examples/README.md
./usr/share/doc/tarvo/examples/logrotate.d/
./usr/share/doc/tarvo/examples/logrotate.d/tarvo
./usr/share/doc/tarvo/examples/net250/
./usr/share/doc/tarvo/examples/net250/BOTTOM.TXT
./usr/share/doc/tarvo/examples/net250/NET250.CFG
./usr/share/doc/tarvo/examples/net250/NODELIST.122
./usr/share/doc/tarvo/examples/net250/NODELIST.351
./usr/share/doc/tarvo/examples/net250/TOP.TXT
./usr/share/doc/tarvo/nodediff.md.gz
./usr/share/doc/tarvo/replacing.md.gz
./usr/share/doc/tarvo/state.md.gz
./usr/share/doc/tarvo/user-guide.md.gz
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/tarvo.1.gz
./usr/share/man/man1/tarvocfg.1.gz
./usr/share/man/man5/
./usr/share/man/man5/tarvo.cfg.5.gz'
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sort)
if [ "$files" != "$(sort <<<"$expected")" ]; then
  echo "file list differs:"; diff <(sort <<<"$expected") <(echo "$files") || true; status=1
fi
echo "Files:"; sed 's/^/  /' <<<"$files"
# Programs executable, everything else plain readable files; the
# completion of tarvocfg is a link to that of tarvo.
modes=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $6}')
if grep -v -e '^-rwxr-xr-x ./usr/bin/' -e '^-rw-r--r-- ./usr/' \
    -e '^lrwxrwxrwx ./usr/share/bash-completion/completions/tarvocfg$' <<<"$modes"; then
  echo "files with unexpected modes (above)"; status=1
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libc6 (>= ' <<<"$depends" || { echo "the dependencies do not come from dpkg-shlibdeps"; status=1; }
grep -q 'libarchive13' <<<"$depends" || { echo "the dependencies do not name libarchive"; status=1; }
# Nothing is enabled or started on install: no maintainer scripts.
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|prerm|postrm|preinst'; then
  echo "the package has maintainer scripts (above)"; status=1
fi

dpkg-deb -x "$deb" "$tmp/unpacked"
installed="$tmp/unpacked/usr"
bindir="$installed/bin"
doc="$installed/share/doc/tarvo"
for page in man/man1/tarvo.1 man/man1/tarvocfg.1 man/man5/tarvo.cfg.5 doc/tarvo/README.md doc/tarvo/user-guide.md doc/tarvo/state.md; do
  kind=$(file -b "$installed/share/$page.gz")
  if ! grep -q '^gzip compressed data, max compression' <<<"$kind" || grep -q -e 'was "' -e 'last modified' <<<"$kind"; then
    echo "$page.gz is not compressed with gzip -9n: $kind"; status=1
  fi
done
for program in tarvo tarvocfg; do
  f="$bindir/$program"
  dynamic=$(readelf -dW "$f")
  symbols=$(readelf --dyn-syms -W "$f")
  fortified=$( (grep -o "__[a-z0-9_]*_chk\b" <<<"$symbols" || true) | sort -u | xargs)
  echo "$program: $(grep -o 'Flags: .*' <<<"$dynamic"), fortified: $fortified"
  grep -q 'Flags: .*NOW.*PIE' <<<"$dynamic" || { echo "$program: not NOW and PIE"; status=1; }
  grep -q GNU_RELRO <<<"$(readelf -lW "$f")" || { echo "$program: no RELRO segment"; status=1; }
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "$program: no stack protector"; status=1; }
  [ -n "$fortified" ] || { echo "$program: no fortified calls"; status=1; }
  grep -q ', stripped' <<<"$(file -b "$f")" || { echo "$program is not stripped"; status=1; }
done

# The machine-readable copyright file: the holder and years --version
# names, the JAM notice, and the licence of LICENSE, word for word.
[ "$(head -1 "$doc/copyright")" = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
  { echo "copyright is not in the machine-readable format"; status=1; }
notice=$("$bindir/tarvo" --version | sed -n '2s/^Copyright (C) \(.*\)\.$/\1/p')
grep -qx "Copyright: $notice" "$doc/copyright" || { echo "copyright does not name '$notice'"; status=1; }
grep -q 'JAM(mbp) - Copyright 1993 Joaquim Homrighausen, Andrew Milner,' "$doc/copyright" ||
  { echo "copyright lacks the JAM notice"; status=1; }
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed -n '/^ /p' | sed 's/^ \.$//; s/^ //' >"$tmp/licence"
sed '1,/^Copyright /d' "$source/LICENSE" | sed '/./,$!d' >"$tmp/LICENSE.text"
cmp -s "$tmp/licence" "$tmp/LICENSE.text" ||
  { echo "the copyright file's licence differs from LICENSE:"; diff "$tmp/LICENSE.text" "$tmp/licence" || true; status=1; }

# The packaged example, run by the packaged tarvo and by the build's.
for who in packaged built; do
  cp -r "$doc/examples/net250" "$tmp/$who"
  chmod -R u+w "$tmp/$who"
  touch -t 201405021200 "$tmp/$who/NODELIST.122"
  touch -t 202412161200 "$tmp/$who/NODELIST.351"
done
(cd "$tmp/packaged" && "$bindir/tarvo" NET250.CFG >"$tmp/packaged.out")
(cd "$tmp/built" && "$build/bin/tarvo" NET250.CFG >"$tmp/built.out")
grep -q '^Sending message (MAIL/NLCHANGE) \.\.\. Finished!$' "$tmp/packaged.out" ||
  { echo "the packaged tarvo did not post:"; cat "$tmp/packaged.out"; status=1; }
cmp "$tmp/packaged/NET250.RPT" "$tmp/built/NET250.RPT" || { echo "the reports differ"; status=1; }
cmp "$tmp/packaged.out" "$tmp/built.out" || { echo "the transcripts differ"; status=1; }
for program in tarvo tarvocfg; do
  cmp -s <("$bindir/$program" --version) <("$build/bin/$program" --version) ||
    { echo "the packaged $program --version differs from the build's"; status=1; }
done
exit $status
