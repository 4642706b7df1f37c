#!/bin/sh
# installed-tree-test.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR
# Installs the build folder into a fresh prefix with `cmake --install`, then:
#   - bin/ holds relative links into lib/glimmerdoc/, which holds every tool;
#   - documents of every route are extracted through the link bin/glimmerdoc-cli,
#     so each converter (and the PDF route's module in modules/) must be found
#     beside the resolved executable and must run from the installed copy (no
#     path into the build folder);
#   - the desktop entry, its icon, the file managers' actions, the bash
#     completion, the copyright file and the manual pages are where they
#     belong, the entry claims no media type and the actions offer those of
#     the installed glimmerdoc-cli --list-kinds;
#   - the uninstall script leaves no file behind.
set -eu
build=$1 source=$2 scratch=$3
prefix=$scratch/prefix
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"

# `cmake --install` rewrites the build folder's install manifest: keep the one of a
# real install so that its uninstall still works after this test.
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then cp -p "$manifest" "$scratch/manifest.kept"; fi
restore_manifest() {
  if [ -f "$scratch/manifest.kept" ]; then cp -p "$scratch/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
}
trap restore_manifest EXIT

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
cp "$manifest" "$scratch/manifest.test"
app=$prefix/lib/glimmerdoc

for name in glimmerdoc-cli glimmerdoc; do
  [ -e "$build/app/$name" ] || continue   # the wizard only where it was built
  link=$prefix/bin/$name
  if [ ! -L "$link" ]; then
    fail "$link is not a link"
  elif [ "$(readlink "$link")" != "../lib/glimmerdoc/$name" ]; then
    fail "$link points to $(readlink "$link"), not ../lib/glimmerdoc/$name"
  fi
  [ -x "$app/$name" ] || fail "$app/$name is missing"
done
for tool in b2x/doc2x b2x/ppt2x b2x/xls2x fb2/fb2toepub SWFTools/swfextract chm/hh; do
  [ -x "$app/$tool" ] || fail "$app/$tool is missing"
done
for module in pdf ole; do
  [ -f "$app/modules/$module.so" ] || fail "the route module $app/modules/$module.so is missing"
done

# One document per route and converter, each with the number of pictures it holds.
mkdir -p "$scratch/documents"
while read -r fixture count; do
  cp "$source/$fixture" "$scratch/documents/"
  name=${fixture##*/}
  out=$scratch/out/$name
  status=0
  # From another folder, so nothing is found relative to the current one.
  (cd / && "$prefix/bin/glimmerdoc-cli" -q -j 1 -o "$out" "$scratch/documents/$name") \
    >"$scratch/$name.log" 2>&1 || status=$?
  got=$(find "$out" -type f 2>/dev/null | wc -l)
  if [ "$status" -ne 0 ] || [ "$got" -ne "$count" ]; then
    fail "$name: exit $status, $got pictures, expected exit 0 and $count pictures: $(cat "$scratch/$name.log")"
  fi
done <<LIST
samples/field-report.docx 2
tests/data/doc/testPictures.doc 6
tests/data/ppt/pictures.ppt 5
tests/data/fb2/two-pictures.fb2 2
tests/data/chm/manual.chm 4
tests/data/swf/DefineBitsLossless.swf 1
tests/data/pdf/img2pdf.pdf 4
LIST

# The pictures come out byte for byte.
if command -v unzip >/dev/null 2>&1; then
  for entry in image1.jpeg image2.png; do
    unzip -p "$source/samples/field-report.docx" "word/media/$entry" >"$scratch/expected-$entry"
    cmp -s "$scratch/expected-$entry" "$scratch/out/field-report.docx/field-report.docx-$entry" ||
      fail "field-report.docx-$entry differs from word/media/$entry"
  done
fi

"$prefix/bin/glimmerdoc-cli" --version >"$scratch/version.txt" 2>&1 || fail "--version failed"
grep -q '^glimmerdoc-cli [0-9]' "$scratch/version.txt" || fail "--version printed: $(cat "$scratch/version.txt")"

share=$prefix/share
[ -f "$share/bash-completion/completions/glimmerdoc-cli" ] || fail "the bash completion is not installed"
[ -f "$share/doc/glimmerdoc/copyright" ] || fail "the copyright file is not installed"
[ -f "$share/man/man1/glimmerdoc-cli.1.gz" ] || [ -f "$share/man/man1/glimmerdoc-cli.1" ] ||
  fail "the manual page glimmerdoc-cli(1) is not installed"
if [ -e "$build/app/glimmerdoc" ]; then
  entry=$share/applications/glimmerdoc.desktop
  if [ -f "$entry" ]; then
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon.svg for the desktop entry"
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$prefix/bin/$program" ] || fail "the desktop entry runs $program, which is not in bin/"
    # The installed entry claims no media type; the installed file-manager
    # actions offer exactly the kinds the installed program reads.
    sh "$source/packaging/check-desktop-integration.sh" "$share" "$prefix/bin/glimmerdoc-cli" ||
      fail "the installed desktop entry, file-manager actions or bash completion are not right"
  else
    fail "$entry is not installed"
  fi
  [ -f "$share/metainfo/org.quillmark.Glimmerdoc.metainfo.xml" ] || fail "the metainfo is not installed"
  [ -f "$share/mime/packages/org.quillmark.Glimmerdoc.xml" ] || fail "the MIME package is not installed"
  [ -f "$share/man/man1/glimmerdoc.1.gz" ] || [ -f "$share/man/man1/glimmerdoc.1" ] ||
    fail "the manual page glimmerdoc(1) is not installed"
fi

# Uninstall: what the install wrote goes, and so does the application folder.
cmake -D "MANIFEST=$scratch/manifest.test" -P "$source/packaging/uninstall.cmake" >"$scratch/uninstall.log"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$app" ] || fail "$app is left after uninstall"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; logs in $scratch" >&2
  exit 1
fi
echo "installed tree: every check passed"
