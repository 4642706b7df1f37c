#!/bin/sh
# packaging/check-desktop-integration.sh SHARE_DIR GLIMMERDOC_CLI
# Checks the desktop files under SHARE_DIR (an installed <prefix>/share, or
# a tree laid out like one) against GLIMMERDOC_CLI installed beside them:
#   - applications/glimmerdoc.desktop starts the wizard with the files (%F)
#     and lists no MimeType, so that it never becomes the program a
#     double-click on a document starts;
#   - kio/servicemenus/glimmerdoc-extract.desktop (KDE) offers the wizard on
#     exactly the media types of `--list-kinds`;
#   - nemo/actions/glimmerdoc.nemo_action offers it on exactly its suffixes;
#   - bash-completion/completions/glimmerdoc-cli is there.
# Prints what is wrong and exits 1.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 SHARE_DIR GLIMMERDOC_CLI" >&2; exit 2; }
share=$1 cli=$2
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# value FILE KEY: the value of KEY in FILE's first group that has it.
value() { sed -n "s/^$2=//p" "$1" | head -n 1; }

entry=$share/applications/glimmerdoc.desktop
menu=$share/kio/servicemenus/glimmerdoc-extract.desktop
nemo=$share/nemo/actions/glimmerdoc.nemo_action
for file in "$entry" "$menu" "$nemo" "$share/bash-completion/completions/glimmerdoc-cli"; do
  [ -f "$file" ] || fail "$file is missing"
done
[ "$failures" -eq 0 ] || exit 1

grep -q '^MimeType=' "$entry" && fail "$entry lists media types: it would take over their double-click"
for file in "$entry" "$menu" "$nemo"; do
  [ "$(value "$file" Exec)" = "glimmerdoc %F" ] || fail "$file runs '$(value "$file" Exec)', not 'glimmerdoc %F'"
done

[ "$(sed -n '1p' "$menu")" = "[Desktop Entry]" ] || fail "$menu does not start with [Desktop Entry]"
[ "$(value "$menu" Type)" = "Service" ] || fail "$menu is not Type=Service"
# The one action it names is the one it defines.
action=$(value "$menu" Actions | tr -d ';')
grep -q "^\[Desktop Action $action\]\$" "$menu" || fail "$menu names the action '$action' but does not define it"
sh "$here/check-desktop-mime-types.sh" "$menu" "$cli" || fail "$menu does not list the media types of --list-kinds"

[ "$(sed -n '1p' "$nemo")" = "[Nemo Action]" ] || fail "$nemo does not start with [Nemo Action]"
for key in Name Selection Icon-Name; do
  [ -n "$(value "$nemo" "$key")" ] || fail "$nemo has no $key"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --list-kinds | cut -f2 | tr ' ' '\n' | sed '/^$/d' | sort >"$work/expected"
value "$nemo" Extensions | tr ';' '\n' | sed '/^$/d' | sort >"$work/listed"
[ -s "$work/expected" ] || fail "$cli --list-kinds lists no suffix"
if ! cmp -s "$work/expected" "$work/listed"; then
  fail "$nemo Extensions differ from the suffixes of --list-kinds (< table, > action): $(diff "$work/expected" "$work/listed" | grep '^[<>]' | tr '\n' ' ')"
fi
exit "$((failures > 0))"
