#!/usr/bin/env bash
# Plants layering faults in a small copy of the tree and checks that scripts/check-layers names
# each of them, passes the clean copy, and refuses a damaged table.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work/cmake" "$work/scripts"
cp "$here/../cmake/layers.txt" "$work/cmake/"
cp "$here/check-layers" "$work/scripts/"
make_file() { mkdir -p "$(dirname "$work/$1")"; printf '%s\n' "${@:2}" > "$work/$1"; }

# A clean tree: each file includes its own folder and folders below it.
make_file base/BThing.h '#pragma once'
make_file foundation/QK_Thing.h '#include "foundation/QK_Other.h"' '#include "base/BThing.h"'
make_file model/layers/Layer.cpp '#include "model/Channel.h"' '#include "engine/sdk/HvoAlert.h"' \
  '#include <vector>'
make_file engine/materials/Node.cpp '#include "engine/raster/CPB_Offscreen.h"' '#include "image/core/JMImage.h"'
make_file foundation/tests/AnyTest.cpp '#include "app/Anything.h"'
"$work/scripts/check-layers" "$work" > "$work/out" 2>&1 || { cat "$work/out"; fail "clean tree refused"; }

# Planted faults, one per kind: upward, across the engine interface, into an unknown folder, and
# a file in a folder the table does not know.
make_file base/BBad.cpp '#include "foundation/QK_String.h"'
make_file foundation/QK_Bad.cpp '#include "ui/QK_View.h"'
make_file app/Main.cpp '#include "engine/geometry/GEOM.h"'
make_file engine/raster/Bad.cpp '#include "engine/geometry/GEOM.h"'
make_file image/core/Bad.h '  #  include "foundation/QK_Path.h"'
make_file model/Bad.cpp '#include "engine/HEMovie.h"'
make_file stray/Thing.cpp '#include "base/BThing.h"'
status=0
"$work/scripts/check-layers" "$work" > "$work/out" 2>&1 || status=$?
cat "$work/out"
[ "$status" -eq 1 ] || fail "planted faults gave exit $status"
for expect in 'base/BBad.cpp:1: includes "foundation/QK_String.h"' \
              'foundation/QK_Bad.cpp:1: includes "ui/QK_View.h"' \
              'app/Main.cpp:1: includes "engine/geometry/GEOM.h"' \
              'engine/raster/Bad.cpp:1: includes "engine/geometry/GEOM.h"' \
              'image/core/Bad.h:1: includes "foundation/QK_Path.h"' \
              'model/Bad.cpp:1: includes "engine/HEMovie.h", from a folder not in' \
              'stray/Thing.cpp: folder not in cmake/layers.txt'; do
  grep -qF "$expect" "$work/out" || fail "not reported: $expect"
done
[ "$(grep -cE '^[a-z/_.A-Z]+(:[0-9]+)?: (includes|folder not in)' "$work/out")" -eq 7 ] || fail "reports other than the planted ones"

# A table that names an unknown lower folder is refused, not read as allowing everything.
echo "foundation: nowhere" >> "$work/cmake/layers.txt"
status=0
"$work/scripts/check-layers" "$work" > /dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "damaged table gave exit $status"
echo "check-layers: planted faults found"
