#!/usr/bin/env bash
# quorrals-render.exe under Wine writing a BMP of more than 2 GiB into a tmpfs of its own.
#   large_bmp_under_wine.sh WINDOWS_EXE SCRATCH_FOLDER
# Exits 77 (skipped) when no tmpfs can be mounted here.
set -uo pipefail

exe=$(realpath -m "$1")
scratch=$(realpath -m "$2")
export WINEPREFIX="${WINEPREFIX:-$scratch/../wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"

cleanup() {
  cd / || return
  mountpoint -q "$scratch" 2>/dev/null && { umount "$scratch" || umount -l "$scratch"; }
}
trap cleanup EXIT
cleanup
mkdir -p "$scratch"
if ! mount -t tmpfs -o size=2200m tmpfs "$scratch" 2>/dev/null; then
  echo "mounting a tmpfs needs root: skipped"
  exit 77
fi
cd "$scratch" || exit 1

# 65535 x 8193 pixels: 2^31 + 229,426 bytes, every pixel black (no iterations).
width=65535
height=8193
wine "$exe" --size "${width}x${height}" --detail 0 -o big.bmp >out.txt 2>err.txt
rc=$?
expected=$((54 + 4 * width * height))
size=$(stat -c %s big.bmp 2>/dev/null || echo 0)
header=$(od -An -tu4 -j2 -N4 big.bmp 2>/dev/null | tr -d ' ')
tail=$(tail -c 4096 big.bmp 2>/dev/null | tr -d '\0' | wc -c)
if [ "$rc" -ne 0 ] || [ "$size" -ne "$expected" ] || [ "$header" != "$expected" ] || [ "$tail" -ne 0 ]; then
  echo "FAILED: exit $rc, $size bytes of $expected, header size $header, $tail non-zero bytes at the end; $(tr -d '\r' <err.txt)" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
