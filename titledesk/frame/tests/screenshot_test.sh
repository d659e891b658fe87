#!/usr/bin/env bash
# tools/screenshot saves a picture of the program that is not one flat colour.
set -euo pipefail
root=$1
out=$(mktemp -d)/shot.png
"$root/tools/screenshot" "$out"
colours=$(identify -format '%k' "$out")
echo "colours: $colours"
rm -rf "$(dirname "$out")"
[ "$colours" -gt 1 ]
