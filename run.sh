#!/bin/sh
# Builds Glimmerdoc (installing the Debian packages it needs) and starts it.
#   ./run.sh                  the wizard
#   ./run.sh DOCUMENT         the wizard, with that document taken
#   ./run.sh cli [ARGS...]    the command-line tool, e.g. ./run.sh cli -o /tmp/out samples/
set -eu
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh" >&2
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" >&2

app="$here/build/app"
if [ "${1:-}" = "cli" ]; then
  shift
  exec "$app/glimmerdoc-cli" "$@"
fi
if [ -x "$app/glimmerdoc" ]; then
  exec "$app/glimmerdoc" "$@"
fi
echo "The wizard is not built yet; here is the command-line tool:" >&2
exec "$app/glimmerdoc-cli" --help
