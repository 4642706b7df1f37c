#!/bin/sh
# desktop-files-test.sh SOURCE_DIR STAGING_DIR GLIMMERDOC_CLI
# The desktop files: the application entry (packaging/glimmerdoc.desktop) and
# the file managers' actions and bash completion the build made from the
# table of kinds (in STAGING_DIR, the build folder's packaging/), laid out as
# they are installed and checked by packaging/check-desktop-integration.sh;
# the entry and the AppStream metainfo pass their validators; with only our
# entry installed, GIO and xdg-mime name no default program for any of our
# media types, so a double-click keeps opening what the user has for them;
# every suffix of the table has a media type the KDE service menu lists
# (looked up in the MIME database of this machine plus our own MIME package);
# the manual pages format without warnings. Exits 77 (skipped) when
# desktop-file-validate is missing.
set -eu
source=$1 staging=$2 cli=$3
packaging=$source/packaging
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "skipped: $*"; }

if ! command -v desktop-file-validate >/dev/null 2>&1; then
  echo "desktop-file-validate (desktop-file-utils) is not installed" >&2
  exit 77
fi
entry=$packaging/glimmerdoc.desktop
menu=$staging/glimmerdoc-extract.desktop
for made in "$menu" "$staging/glimmerdoc.nemo_action" "$staging/glimmerdoc-cli.bash"; do
  [ -f "$made" ] || { echo "FAIL: no $made (build the target glimmerdoc_generated_packaging)" >&2; exit 1; }
done
# It prints hints too; any output is something to fix. (The KDE service menu
# is not an application entry: the validator rejects its Type=Service.)
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
share=$work/share
mkdir -p "$share/applications" "$share/kio/servicemenus" "$share/nemo/actions" \
  "$share/bash-completion/completions"
cp "$entry" "$share/applications/"
cp "$menu" "$share/kio/servicemenus/"
cp "$staging/glimmerdoc.nemo_action" "$share/nemo/actions/"
cp "$staging/glimmerdoc-cli.bash" "$share/bash-completion/completions/glimmerdoc-cli"
sh "$packaging/check-desktop-integration.sh" "$share" "$cli" || fail "the desktop integration files are not right"

# No default program made of us. A desktop with only our entry: the MIME
# database of this machine, a glimmerdoc on PATH for the entry's TryExec, and
# no user choices.
if command -v gio >/dev/null 2>&1 && [ -d /usr/share/mime ]; then
  ln -s /usr/share/mime "$share/mime"
  mkdir -p "$work/bin" "$work/config" "$work/data" "$work/etc"
  printf '#!/bin/sh\nexit 0\n' >"$work/bin/glimmerdoc"
  chmod +x "$work/bin/glimmerdoc"
  on_scratch_desktop() {
    env LC_ALL=C PATH="$work/bin:$PATH" XDG_DATA_DIRS="$share" XDG_DATA_HOME="$work/data" \
      XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/etc" XDG_CURRENT_DESKTOP= "$@"
  }
  if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$share/applications"; fi
  types=$(sed -n 's/^MimeType=//p' "$menu" | tr ';' ' ')
  asked=0
  for type in $types; do
    said=$(on_scratch_desktop gio mime "$type" 2>&1 || true)
    case $said in *glimmerdoc*) fail "gio mime $type: $said" ;; esac
    # xdg-mime reads the same cache; it takes seconds a call, so a few do.
    if command -v xdg-mime >/dev/null 2>&1 && [ "$asked" -lt 3 ]; then
      asked=$((asked + 1))
      said=$(on_scratch_desktop xdg-mime query default "$type" 2>&1 || true)
      case $said in *glimmerdoc*) fail "xdg-mime query default $type: $said" ;; esac
    fi
  done
  # The same desktop does make a default of an entry that lists a type: so
  # the checks above saw our entry and would have caught a MimeType line.
  first=${types%% *}
  { cat "$entry"; echo "MimeType=$first;"; } >"$share/applications/glimmerdoc-claiming.desktop"
  if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$share/applications"; fi
  said=$(on_scratch_desktop gio mime "$first" 2>&1 || true)
  case $said in
    *"Default application"*glimmerdoc-claiming.desktop*) ;;
    *) fail "an entry listing $first is not its default here either, so the check shows nothing: $said" ;;
  esac
else
  skip "gio (libglib2.0-bin) or the MIME database is missing: the default program is not checked"
fi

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
  # The suffixes of the table of kinds.
  "$cli" --list-kinds | cut -f2 | tr ' ' '\n' | sed '/^$/d' | sort -u >"$work/suffixes"
  [ -s "$work/suffixes" ] || fail "no suffixes read from $cli --list-kinds"
  # "type suffix" pairs: the system's globs and those of our MIME package.
  awk -F: '$3 ~ /^\*\.[A-Za-z0-9]+$/ { print $2, tolower(substr($3, 3)) }' "$globs" >"$work/pairs"
  # A type's other names (text/rtf for application/rtf) name its suffixes too.
  aliases=/usr/share/mime/aliases
  if [ -f "$aliases" ]; then
    awk 'NR == FNR { names[$2] = names[$2] " " $1; next }
         { print; n = split(names[$1], other, " "); for (i = 1; i <= n; i++) print other[i], $2 }' \
      "$aliases" "$work/pairs" >"$work/pairs-with-aliases"
    mv "$work/pairs-with-aliases" "$work/pairs"
  fi
  sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$packaging/glimmerdoc-mime.xml" >"$work/own-type"
  sed -n 's/.*<glob pattern="\*\.\([^"]*\)".*/\1/p' "$packaging/glimmerdoc-mime.xml" |
    while read -r suffix; do echo "$(cat "$work/own-type") $suffix"; done >>"$work/pairs"
  sed -n 's/^MimeType=//p' "$menu" | tr ';' '\n' | sed '/^$/d' | sort -u >"$work/listed"

  while read -r suffix; do
    case $unclaimed in *" $suffix "*) continue ;; esac
    awk -v s="$suffix" '$2 == s { print $1 }' "$work/pairs" | sort -u >"$work/types"
    if [ ! -s "$work/types" ]; then
      fail ".$suffix has no media type in the MIME database nor in glimmerdoc-mime.xml"
    elif [ -z "$(comm -12 "$work/types" "$work/listed")" ]; then
      fail ".$suffix: none of its media types ($(tr '\n' ' ' <"$work/types")) is in the service menu's MimeType"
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
  for page in "$packaging/glimmerdoc.1" "$staging/glimmerdoc-cli.1"; do
    report=$(groff -man -ww -z -Tutf8 "$page" 2>&1) || fail "groff $page: $report"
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
