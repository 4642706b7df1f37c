#!/bin/sh
# packaging/test-deb.sh BUILD_DIR [--install]
# Builds the Debian package from a configured and built BUILD_DIR with cpack,
# checks its control data (name, Depends found by dpkg-shlibdeps) and layout,
# unpacks it into a scratch root and runs glimmerdoc-cli --version and
# extractions from the unpacked files through the link usr/bin/glimmerdoc-cli,
# checks the packaged desktop entry, file-manager actions and bash completion
# against that program, and the machine-readable copyright file.
# With --install (as root) it also installs the package into this machine with
# apt, runs the installed program and its manual page, removes the package
# again and checks that nothing of it is left.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source=$(dirname "$here")
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [--install]" >&2; exit 2; }
build=$(cd "$1" && pwd)
install_too=no
[ "${2:-}" = "--install" ] && install_too=yes

work=$build/deb-test
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

echo "== cpack -G DEB" >&2
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work/out" -maxdepth 1 -name 'glimmerdoc_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "cpack made no glimmerdoc_*.deb; see $work/cpack.log" >&2; exit 1; }
echo "package: $deb" >&2

# Control data.
[ "$(dpkg-deb -f "$deb" Package)" = "glimmerdoc" ] || fail "the package is not named glimmerdoc"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends" >&2
# qpdf, libjbig2dec and libgsf only through the route modules (usr/lib/glimmerdoc/modules),
# which dpkg-shlibdeps must have read too.
for lib in libc6 libstdc++6 libzip4 libqpdf29 libjbig2dec0 libgsf-1-114; do
  case ", $depends" in *", $lib "* | *", $lib,"* | *", $lib") ;; *) fail "Depends lacks $lib" ;; esac
done
# ISA-L: the CRC-32 of archive entries, the inflation of ZIP entries and the PDF module's PNG deflate.
case ", $depends" in *", libisal2 "* | *", libisal2,"* | *", libisal2") ;; *) fail "Depends lacks libisal2" ;; esac
if [ -x "$build/app/glimmerdoc" ]; then
  for lib in libqt6widgets6 qt6-qpa-plugins; do
    case ", $depends" in *", $lib "* | *", $lib,"* | *", $lib") ;; *) fail "Depends lacks $lib" ;; esac
  done
fi

# Layout: everything under /usr, the two links relative.
dpkg-deb -c "$deb" >"$work/contents"
if grep -v ' \./usr/' "$work/contents" | grep -v ' \./$' | grep -q .; then
  fail "files outside /usr: $(grep -v ' \./usr/' "$work/contents" | grep -v ' \./$')"
fi
grep -q '\./usr/bin/glimmerdoc-cli -> \.\./lib/glimmerdoc/glimmerdoc-cli$' "$work/contents" ||
  fail "usr/bin/glimmerdoc-cli is not a relative link into usr/lib/glimmerdoc"
grep -q '\./usr/share/man/man1/glimmerdoc-cli\.1\.gz$' "$work/contents" || fail "no glimmerdoc-cli(1)"

# Unpacked into a scratch root, run through the link.
root=$work/root
dpkg-deb -x "$deb" "$root"
cli=$root/usr/bin/glimmerdoc-cli
version=$("$cli" --version 2>&1) || fail "glimmerdoc-cli --version failed: $version"
echo "$version" | grep -q "^glimmerdoc-cli $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')\$" ||
  fail "--version printed '$version', the package is $(dpkg-deb -f "$deb" Version)"

extract() { # extract PROGRAM DOCUMENT EXPECTED_COUNT
  name=${2##*/}
  out=$work/out-$(basename "$(dirname "$1")")-$name
  status=0
  (cd / && "$1" -q -o "$out" "$2") >"$work/$name.log" 2>&1 || status=$?
  got=$(find "$out" -type f 2>/dev/null | wc -l)
  if [ "$status" -ne 0 ] || [ "$got" -ne "$3" ]; then
    fail "$1 $name: exit $status, $got pictures, expected exit 0 and $3: $(cat "$work/$name.log")"
  else
    echo "$1 $name: $got pictures" >&2
  fi
}
# The desktop entry claims no media type; the file managers' actions, made at
# build time, offer exactly the kinds the packaged program reads; the bash
# completion is there.
if [ -x "$build/app/glimmerdoc" ]; then
  sh "$here/check-desktop-integration.sh" "$root/usr/share" "$cli" ||
    fail "the packaged desktop entry, file-manager actions or bash completion are not right"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    report=$(desktop-file-validate "$root/usr/share/applications/glimmerdoc.desktop" 2>&1) || fail "desktop-file-validate: $report"
  fi
else
  [ -f "$root/usr/share/bash-completion/completions/glimmerdoc-cli" ] || fail "no bash completion"
fi

# The copyright file, in the machine-readable format: the header first, then
# a paragraph for every file (Files: *), each paragraph with its Copyright and
# License, and the text of every licence Debian does not carry in
# /usr/share/common-licenses.
copyright=$root/usr/share/doc/glimmerdoc/copyright
if [ ! -f "$copyright" ]; then
  fail "no usr/share/doc/glimmerdoc/copyright"
else
  cmp -s "$copyright" "$source/packaging/copyright" || fail "the packaged copyright is not packaging/copyright"
  report=$(awk '
    function close_paragraph() {
      if (files != "" && (copyright == "" || license == ""))
        print "the paragraph of Files: " files " lacks Copyright or License"
      if (files != "" && license != "" && !has_text && !common[license])
        print "the licence " license " of Files: " files " has no text"
      files = ""; copyright = ""; license = ""; has_text = 0; in_license = 0
    }
    BEGIN {
      while ((getline name < "/dev/stdin") > 0) common[name] = 1
    }
    NR == 1 && $0 !~ /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/?$/ {
      print "the first line is not the Format of the machine-readable copyright"
    }
    /^Upstream-Name: / { upstream = $2 }
    /^$/ { close_paragraph(); next }
    /^Files: / { files = substr($0, 8); if (files == "*") all_files = 1 }
    /^Copyright: ./ { copyright = 1 }
    /^License: ./ { license = substr($0, 10); in_license = 1; next }
    /^[A-Za-z-]+:/ { in_license = 0 }
    /^ / && in_license { has_text = 1 }
    END {
      close_paragraph()
      if (upstream != "Glimmerdoc") print "Upstream-Name is not Glimmerdoc"
      if (!all_files) print "no paragraph for Files: *"
    }' "$copyright" <<LICENSES
$(ls /usr/share/common-licenses 2>/dev/null)
LICENSES
  )
  [ -z "$report" ] || fail "usr/share/doc/glimmerdoc/copyright: $report"
fi

extract "$cli" "$source/samples/field-report.docx" 2
# A legacy Word document goes through b2x/doc2x: the tools are found from the link.
extract "$cli" "$source/tests/data/doc/testPictures.doc" 6
# A PDF goes through the route module modules/pdf.so beside the program.
extract "$cli" "$source/tests/data/pdf/img2pdf.pdf" 4

if [ "$install_too" = yes ]; then
  echo "== apt-get install ./$(basename "$deb")" >&2
  export DEBIAN_FRONTEND=noninteractive
  if dpkg-query -W -f='${Status}' glimmerdoc 2>/dev/null | grep -q "ok installed"; then
    fail "glimmerdoc is installed already; remove it first"
  else
    apt-get install -y -qq "$deb" >"$work/apt-install.log" 2>&1 ||
      { cat "$work/apt-install.log" >&2; fail "apt-get install failed"; }
    extract /usr/bin/glimmerdoc-cli "$source/tests/data/doc/testPictures.doc" 6
    man -w glimmerdoc-cli >/dev/null 2>&1 || fail "man -w glimmerdoc-cli finds no page"
    dpkg -L glimmerdoc | while read -r path; do [ -d "$path" ] || echo "$path"; done >"$work/installed-files"
    echo "== apt-get remove --purge glimmerdoc" >&2
    apt-get remove --purge -y -qq glimmerdoc >"$work/apt-remove.log" 2>&1 || fail "apt-get remove failed"
    while read -r path; do
      if [ -e "$path" ] || [ -L "$path" ]; then fail "left after removal: $path"; fi
    done <"$work/installed-files"
    [ ! -e /usr/lib/glimmerdoc ] || fail "/usr/lib/glimmerdoc is left after removal"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the Debian package failed; see $work" >&2
  exit 1
fi
echo "Debian package: every check passed ($(basename "$deb"))" >&2
