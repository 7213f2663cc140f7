#!/usr/bin/env bash
# Installs the program to a temporary prefix and checks the install tree: the program, its
# desktop entry and icon, and that a program in the installed bin folder finds the carried face
# model and runtime. Usage: install_test.sh <build folder> <finder probe>
set -euo pipefail
build=$1
probe=$2
prefix=$(mktemp -d)
alone=$(mktemp -d)
trap 'rm -rf "$prefix" "$alone"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/tessavine share/applications/tessavine.desktop share/icons/hicolor/scalable/apps/tessavine.svg \
         share/tessavine/ai/yunet-2026may.onnx share/tessavine/ai/onnxruntime-1.22.0-linux-x86_64.so; do
  [ -e "$prefix/$f" ] || { echo "missing from the install: $f"; exit 1; }
done
grep -qx 'MimeType=x-scheme-handler/tessavine;' "$prefix/share/applications/tessavine.desktop"
cp "$probe" "$prefix/bin/finder-probe"
# The probe must find the files beside itself, not the source tree's or the user's.
export HOME="$prefix/home" XDG_DATA_HOME="$prefix/home/data" XDG_CACHE_HOME="$prefix/home/cache"
said=$("$prefix/bin/finder-probe" 2>/dev/null)
echo "installed finder: $said"
[ "$said" = "YuNet on the processor" ]
# Moved elsewhere, without its share folder, the same probe has no fast finder.
mkdir -p "$alone/bin"
cp "$probe" "$alone/bin/finder-probe"
if said=$("$alone/bin/finder-probe" 2>/dev/null); then
  echo "a probe without the share folder still found a finder: $said"
  exit 1
fi
echo "1 passed, 0 failed"
