#!/bin/sh
# man-page-test.sh MAN_PAGE GLIMMERDOC_CLI
# The manual page the build made (its list of kinds comes from the table)
# names every kind that --list-kinds prints and documents every option that
# --help lists.
set -eu
page=$1 cli=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -f "$page" ] || { echo "FAIL: no $page" >&2; exit 1; }

# The page as text: roff's minus signs as hyphens, fonts dropped.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")

kinds=$("$cli" --list-kinds | cut -f1)
[ -n "$kinds" ] || { echo "FAIL: --list-kinds printed nothing" >&2; exit 1; }
echo "$kinds" | while IFS= read -r kind; do
  printf '%s\n' "$text" | grep -qF -- "$kind (" || { echo "FAIL: the manual does not name the kind $kind" >&2; exit 1; }
done || failures=$((failures + 1))

options=$("$cli" --help | grep -o '^  -[^ ]*' | grep -o -- '--[a-z][a-z-]*')
[ -n "$options" ] || { echo "FAIL: --help lists no options" >&2; exit 1; }
for option in $options; do
  printf '%s\n' "$text" | grep -q -- "^\.B[IR]* *$option\( \|\$\)\|^\.B[IR]* .*\" $option\( \|\$\)" ||
    fail "the manual's OPTIONS do not document $option"
done
exit $failures
