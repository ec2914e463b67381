#!/usr/bin/env bash
# Makes the scan and clean screens' two short looping videos from our own
# artwork (resources/Ostrelle) with ffmpeg: 220 by 150 points, 6 frames a
# second, four seconds, Motion JPEG in a QuickTime movie, no sound.
# Usage: make-videos.sh [output folder]   (default resources/Ostrelle)
# Needs ffmpeg (Debian package "ffmpeg"); the results are committed, so only a
# developer who changes them runs this.
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
  -*) echo "make-videos.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then echo "usage: make-videos.sh [output folder]" >&2; exit 2; fi
top=$(cd "$(dirname "$0")/.." && pwd)
art="$top/resources/Ostrelle"
out=${1:-$art}
mkdir -p "$out"
common=(-hide_banner -loglevel error -y)
encode=(-t 4 -r 6 -an -c:v mjpeg -q:v 7 -pix_fmt yuvj420p -map_metadata -1 -fflags +bitexact -flags +bitexact
        -f mov)

# Scanning: the three category icons under the program's icon, swept by a
# light bar from left to right.
ffmpeg "${common[@]}" \
  -f lavfi -i "color=c=0x11527f:s=220x150:r=6:d=4" \
  -loop 1 -framerate 6 -i "$art/App icon.png" \
  -loop 1 -framerate 6 -i "$art/Junk Files.png" \
  -loop 1 -framerate 6 -i "$art/Internet Issues.png" \
  -loop 1 -framerate 6 -i "$art/Trash Files.png" \
  -f lavfi -i "color=c=white@0.35:s=26x150:r=6:d=4,format=rgba" \
  -filter_complex "\
[2]scale=32:32[a];[3]scale=32:32[b];[4]scale=32:32[c];[5]format=rgba[bar];\
[0][1]overlay=78:18:shortest=1[s1];[s1][a]overlay=50:100[s2];[s2][b]overlay=94:100[s3];[s3][c]overlay=138:100[s4];\
[s4][bar]overlay=x='mod(t*62\,246)-26':y=0:eval=frame:shortest=1" \
  "${encode[@]}" "$out/scanning.mov"

# Cleaning: the Trash icon while a green band clears the screen from top to
# bottom, then the tick.
ffmpeg "${common[@]}" \
  -f lavfi -i "color=c=0x1e2c3f:s=220x150:r=6:d=4" \
  -loop 1 -framerate 6 -i "$art/Trash Files.png" \
  -loop 1 -framerate 6 -i "$art/check-mark2.png" \
  -f lavfi -i "color=c=0x6bb945@0.45:s=220x18:r=6:d=4,format=rgba" \
  -filter_complex "\
[1]scale=64:64[t];[2]format=rgba,fade=t=in:st=2.6:d=0.6:alpha=1[k];[3]format=rgba[band];\
[0][t]overlay=78:30:shortest=1[s1];[s1][band]overlay=x=0:y='mod(t*60\,168)-18':eval=frame:shortest=1[s2];\
[s2][k]overlay=150:80:shortest=1" \
  "${encode[@]}" "$out/cleaning.mov"
ls -l "$out/scanning.mov" "$out/cleaning.mov"
