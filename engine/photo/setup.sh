#!/usr/bin/env bash
# Places the files the photo analysis carries with it into build-share/tessavine/ai, which stands
# for the program's share folder in the source tree: ONNX Runtime 1.22.0's Linux x64 library, taken
# from the npm package onnxruntime-node@1.22.0 (packed, never installed, so none of its scripts
# run), and the YuNet model the repository carries. Quick when everything is already in place.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
dest="$top/build-share/tessavine/ai"
lib_name="onnxruntime-1.22.0-linux-x86_64.so"
lib_sha="08cf3bf4218f0e816c2a534e960d85221274cb319569bdf1136b29da7065b015"
tgz_name="onnxruntime-node-1.22.0.tgz"
tgz_sha="8007ce525b5b185b77d2b4103d3ec147ecef6d861eb14726d0bdda5e2947dbd7"
yunet="yunet-2026may.onnx"

mkdir -p "$dest"
if [ ! -f "$dest/$yunet" ] || ! cmp -s "$here/models/$yunet" "$dest/$yunet"; then
  cp "$here/models/$yunet" "$dest/$yunet.tmp"
  mv "$dest/$yunet.tmp" "$dest/$yunet"
fi

if [ -f "$dest/$lib_name" ] && [ "$(stat -c %s "$dest/$lib_name")" = 30948272 ]; then
  exit 0
fi

cache="${TV_SETUP_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tessavine-setup}"
mkdir -p "$cache"
if [ ! -f "$cache/$tgz_name" ] || ! echo "$tgz_sha  $cache/$tgz_name" | sha256sum -c --status; then
  echo "setup: fetching onnxruntime-node@1.22.0 with npm pack"
  command -v npm >/dev/null || { echo "setup: npm is needed to fetch ONNX Runtime" >&2; exit 1; }
  rm -f "$cache/$tgz_name"
  (cd "$cache" && npm pack --silent --ignore-scripts onnxruntime-node@1.22.0 >/dev/null)
  echo "$tgz_sha  $cache/$tgz_name" | sha256sum -c --status || {
    echo "setup: $tgz_name does not have the expected digest" >&2
    exit 1
  }
fi
work=$(mktemp -d "$dest/.unpack-XXXXXX")
trap 'rm -rf "$work"' EXIT
tar -xzf "$cache/$tgz_name" -C "$work" package/bin/napi-v6/linux/x64/libonnxruntime.so.1
lib="$work/package/bin/napi-v6/linux/x64/libonnxruntime.so.1"
echo "$lib_sha  $lib" | sha256sum -c --status || {
  echo "setup: libonnxruntime.so.1 does not have the expected digest" >&2
  exit 1
}
chmod 0644 "$lib"
mv "$lib" "$dest/$lib_name"
echo "setup: ONNX Runtime 1.22.0 placed in $dest"
