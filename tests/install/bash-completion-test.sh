#!/bin/bash
# bash-completion-test.sh COMPLETION GLIMMERDOC_CLI
# The bash completion made by the build (COMPLETION) against the program it
# was made from: it offers exactly the options `--help` names; folders after
# a DIR option (also as --output=), any file after a FILE option, nothing
# after one that takes a number or a size; otherwise folders and documents
# of every suffix of `--list-kinds`, in lower or upper case, and nothing else.
# Each case runs in a bare bash and, where the bash-completion package is
# installed, in one that has loaded it (its helpers take over the file part).
set -u
completion=$1 cli=$2
[ -f "$completion" ] || { echo "FAIL: no $completion (build the target glimmerdoc_generated_packaging)" >&2; exit 1; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
docs=$work/docs
mkdir -p "$docs/photos" "$docs/old reports"
mapfile -t suffixes < <("$cli" --list-kinds | cut -f2 | tr ' ' '\n' | sed '/^$/d')
[ "${#suffixes[@]}" -gt 0 ] || { echo "FAIL: $cli --list-kinds lists no suffix" >&2; exit 1; }
for suffix in "${suffixes[@]}"; do : >"$docs/doc.$suffix"; done
: >"$docs/UPPER.DOCX"
: >"$docs/My Report.docx"
: >"$docs/-dash.docx"
: >"$docs/notes.txt"
: >"$docs/docx"

mapfile -t options < <("$cli" --help | grep -E '^  -' | sed -E 's/^ +//; s/ .*//' | tr ',' '\n' | sort -u)
printf '%s\n' "${options[@]}" | grep -qx -- --help || { echo "FAIL: no options read from $cli --help" >&2; exit 1; }

modes=(bare)
if [ -f /usr/share/bash-completion/bash_completion ]; then
  modes+=(bash-completion)
else
  echo "skipped: the bash-completion package is not installed; only a bare bash is tried"
fi

# offered MODE LINE WORD...: what the completion offers for the command line
# LINE, split by bash into WORD..., the last being the one completed; one a
# line, sorted.
offered() {
  local mode=$1 line=$2
  shift 2
  (cd "$docs" && bash --norc --noprofile -c '
    mode=$1 completion=$2 line=$3
    shift 3
    if [ "$mode" = bash-completion ]; then . /usr/share/bash-completion/bash_completion; fi
    . "$completion"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_TYPE=9 COMP_KEY=9
    COMPREPLY=()
    _glimmerdoc_cli glimmerdoc-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sed "/^\$/d" | sort -u
  ' completion-test "$mode" "$completion" "$line" "$@")
}

# expect MODE WHAT EXPECTED LINE WORD...: EXPECTED holds the lines offered.
expect() {
  local mode=$1 what=$2 expected=$3 line=$4 got
  shift 4
  got=$(offered "$mode" "$line" "$@")
  expected=$(printf '%s' "$expected" | sed '/^$/d' | sort -u)
  [ "$got" = "$expected" ] ||
    fail "[$mode] $what: '$line' offers"$'\n'"$got"$'\n'"instead of"$'\n'"$expected"
}

all_options=$(printf '%s\n' "${options[@]}")
folders=$'old reports\nphotos'
documents=$(printf 'doc.%s\n' "${suffixes[@]}")$'\nUPPER.DOCX\nMy Report.docx\n-dash.docx\n'"$folders"
everything=$(cd "$docs" && ls -A)

for mode in "${modes[@]}"; do
  expect "$mode" "every option of --help" "$all_options" "glimmerdoc-cli -" glimmerdoc-cli -
  expect "$mode" "an option by its start" "--output" "glimmerdoc-cli --outp" glimmerdoc-cli --outp
  expect "$mode" "the folder of -o" "$folders" "glimmerdoc-cli -o " glimmerdoc-cli -o ""
  expect "$mode" "the folder of --output=" "$folders" "glimmerdoc-cli --output=" glimmerdoc-cli --output = ""
  expect "$mode" "a folder by its start" "photos" "glimmerdoc-cli -o ph" glimmerdoc-cli -o ph
  expect "$mode" "the file of --files-from" "$everything" "glimmerdoc-cli --files-from " glimmerdoc-cli --files-from ""
  expect "$mode" "the number of -j" "" "glimmerdoc-cli -j " glimmerdoc-cli -j ""
  expect "$mode" "documents and folders" "$documents" "glimmerdoc-cli " glimmerdoc-cli ""
  expect "$mode" "documents after an option's value" "$documents" "glimmerdoc-cli -o photos -q " \
    glimmerdoc-cli -o photos -q ""
  expect "$mode" "a document by its start" "My Report.docx" "glimmerdoc-cli My" glimmerdoc-cli My
  expect "$mode" "paths, not options, after --" "-dash.docx" "glimmerdoc-cli -- -" glimmerdoc-cli -- -
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the bash completion failed" >&2
  exit 1
fi
echo "bash completion: every check passed (${modes[*]})"
