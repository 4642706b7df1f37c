#!/bin/sh
# desktop-files-test.sh SOURCE_DIR DESKTOP_ENTRY GLIMMERDOC_CLI
# The desktop entry made by the build (DESKTOP_ENTRY, from the table of kinds)
# and the AppStream metainfo pass their validators; the entry's MimeType line is
# exactly the media types of `glimmerdoc-cli --list-kinds`, and offers Glimmerdoc
# for every suffix of the table (looked up in the MIME database of this machine
# plus our own MIME package); the manual pages format without warnings. Exits 77
# (skipped) when desktop-file-validate is missing.
set -eu
source=$1 entry=$2 cli=$3
packaging=$source/packaging
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "skipped: $*"; }

if ! command -v desktop-file-validate >/dev/null 2>&1; then
  echo "desktop-file-validate (desktop-file-utils) is not installed" >&2
  exit 77
fi
[ -f "$entry" ] || { echo "FAIL: no desktop entry at $entry (build the target glimmerdoc_desktop_entry)" >&2; exit 1; }
# It prints hints too; any output is something to fix.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
sh "$packaging/check-desktop-mime-types.sh" "$entry" "$cli" || fail "the entry's MimeType is not that of --list-kinds"

if command -v appstreamcli >/dev/null 2>&1; then
  report=$(appstreamcli validate --no-net "$packaging/org.quillmark.Glimmerdoc.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $report"
  # The metainfo must launch the entry we install.
  grep -q '<launchable type="desktop-id">glimmerdoc.desktop</launchable>' \
    "$packaging/org.quillmark.Glimmerdoc.metainfo.xml" || fail "the metainfo does not launch glimmerdoc.desktop"
else
  skip "appstreamcli (appstream) is not installed"
fi

if command -v xmllint >/dev/null 2>&1; then
  xmllint --noout "$packaging/glimmerdoc-mime.xml" || fail "glimmerdoc-mime.xml is not well-formed"
fi

# Suffixes that no media type names and that we do not claim: iWork templates
# end in the generic ".template", and a glob for it would take over unrelated files.
unclaimed=" template "

globs=/usr/share/mime/globs2
if [ -f "$globs" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The suffixes of the table of kinds.
  "$cli" --list-kinds | cut -f2 | tr ' ' '\n' | sed '/^$/d' | sort -u >"$work/suffixes"
  [ -s "$work/suffixes" ] || fail "no suffixes read from $cli --list-kinds"
  # "type suffix" pairs: the system's globs and those of our MIME package.
  awk -F: '$3 ~ /^\*\.[A-Za-z0-9]+$/ { print $2, tolower(substr($3, 3)) }' "$globs" >"$work/pairs"
  sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$packaging/glimmerdoc-mime.xml" >"$work/own-type"
  sed -n 's/.*<glob pattern="\*\.\([^"]*\)".*/\1/p' "$packaging/glimmerdoc-mime.xml" |
    while read -r suffix; do echo "$(cat "$work/own-type") $suffix"; done >>"$work/pairs"
  sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort -u >"$work/listed"

  while read -r suffix; do
    case $unclaimed in *" $suffix "*) continue ;; esac
    awk -v s="$suffix" '$2 == s { print $1 }' "$work/pairs" | sort -u >"$work/types"
    if [ ! -s "$work/types" ]; then
      fail ".$suffix has no media type in the MIME database nor in glimmerdoc-mime.xml"
    elif [ -z "$(comm -12 "$work/types" "$work/listed")" ]; then
      fail ".$suffix: none of its media types ($(tr '\n' ' ' <"$work/types")) is in MimeType"
    fi
  done <"$work/suffixes"
  # And no listed type that belongs to no supported suffix.
  while read -r type; do
    found=$(awk -v t="$type" '$1 == t { print $2 }' "$work/pairs" | sort -u | comm -12 - "$work/suffixes")
    [ -n "$found" ] || fail "MimeType lists $type, which names no supported suffix"
  done <"$work/listed"
else
  skip "no MIME database at $globs (shared-mime-info)"
fi

if command -v groff >/dev/null 2>&1; then
  for page in glimmerdoc.1 glimmerdoc-cli.1; do
    report=$(groff -man -ww -z -Tutf8 "$packaging/$page" 2>&1) || fail "groff $page: $report"
    [ -z "$report" ] || fail "groff warns on $page: $report"
  done
else
  skip "groff is not installed"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "desktop files: every check passed"
