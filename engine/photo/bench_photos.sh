#!/usr/bin/env bash
# Makes the benchmark's folder of 24-megapixel JPEGs with EXIF previews, once, outside the
# repository: bench_photos.sh <folder> [count]. Needs ImageMagick and exiftool
# (apt-get install imagemagick libimage-exiftool-perl).
set -euo pipefail
out=${1:?folder}
count=${2:-200}
if [ -f "$out/.complete-$count" ]; then exit 0; fi
command -v convert >/dev/null || { echo "bench_photos: needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }
command -v exiftool >/dev/null || { echo "bench_photos: needs exiftool (apt-get install libimage-exiftool-perl)" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Eight different camera-like frames: the portrait fixture blown up to 6000 × 4000 with grain,
# so that the files are as heavy to decode as a camera's (about 10 MB each).
for i in 0 1 2 3 4 5 6 7; do
  (
    convert "$here/testdata/shoot/astronaut.jpg" -resize 4000x4000 -gravity center -background "gray$((30 + i * 5))" \
      -extent 6000x4000 -roll +$((i * 300))+0 -attenuate 0.6 +noise Gaussian -quality 92 -sampling-factor 2x2 \
      "$work/base$i.jpg"
    convert "$work/base$i.jpg" -resize 160x120 -quality 80 "$work/thumb$i.jpg"
  ) &
done
wait
for n in $(seq 1 "$count"); do
  i=$(( n % 8 ))
  name=$(printf 'IMG_%04d.jpg' "$n")
  cp "$work/base$i.jpg" "$out/$name"
  printf -- '-DateTimeOriginal=2024:06:01 %02d:%02d:%02d\n-ThumbnailImage<=%s\n-Orientation#=1\n-overwrite_original\n%s\n-execute\n' \
    $(( 9 + n / 3600 )) $(( (n / 60) % 60 )) $(( n % 60 )) "$work/thumb$i.jpg" "$out/$name" >> "$work/args"
done
exiftool -q -@ "$work/args" >/dev/null
touch "$out/.complete-$count"
