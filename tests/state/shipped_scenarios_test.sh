#!/usr/bin/env bash
# The shipped scenarios are what tools/make_scenarios.py writes from the maps
# drawn in tools/scenarios/: a map changed in one place and not in the other
# fails here, byte for byte.
#
#   shipped_scenarios_test.sh PYTHON TOOLS_DIR DATA_DIR
set -euo pipefail
python="$1" tools="$2" data="$3"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$python" "$tools/make_scenarios.py" "$out"
status=0
for made in "$out"/*.scn; do
  name="$(basename "$made")"
  if ! cmp -s "$made" "$data/$name"; then
    echo "FAIL: $data/$name is not what tools/make_scenarios.py writes" >&2
    status=1
  fi
done
exit $status
