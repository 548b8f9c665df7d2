#!/usr/bin/env bash
# Renders a fixed table of pictures, probes and a movie with one build of the renderer and prints
# a digest of each output, so that two builds (before and after a change that must not alter any
# output) can be compared line by line:
#   scripts/output_table.sh BIN_DIR SCRATCH > digests.txt
set -euo pipefail
bin=$1
scratch=$2
render=$bin/quorrals-render
mkdir -p "$scratch"
rm -rf "${scratch:?}"/*

picture() {
  local name=$1; shift
  "$render" "$@" -o "$scratch/$name" 2>"$scratch/$name.err" || echo "exit $? $name"
  echo "$(sha256sum <"$scratch/$name" | cut -c1-16) $name $(sha256sum <"$scratch/$name.err" | cut -c1-8)"
}
probe() {
  local name=$1; shift
  echo "$("$render" "$@" 2>&1 | sha256sum | cut -c1-16) $name"
}

picture default.bmp
picture default.png
picture seahorse.png --view -0.7454,-0.7452,0.1130,0.1131 --size 640x320 --detail 2000
picture julia.png --julia --constant -0.8,0.156 --size 500x300 --detail 500 --samples 2
picture constant.bmp --constant 0.01,-0.02 --size 300x200
picture samples.png --samples 3 --size 200x150 --threads 3
for kernel in scalar sse2 avx2; do
  picture "kernel-$kernel.png" --kernel "$kernel" --view -1.8,-1.7,-0.05,0.05 --detail 1000 --size 333x211
done
picture wide.png --size 3000x7 --detail 50
picture deep-100.png --center -1.7499999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999,0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001 --radius 1e-90 --size 200x120 --detail 3000 --verbose
picture deep-30.png --center -0.743643887037158704752191506114774,0.131825904205311970493132056385139 --radius 1e-30 --size 240x160 --detail 6000 --samples 2
picture deep-julia.png --julia --constant -0.12,0.74 --center 0.3753680005506334,0.0563052000825950 --radius 1e-20 --size 160x100 --detail 5000
picture deep-constant.png --constant 0.001,0.002 --center -0.75,0.1 --radius 1e-20 --size 160x100 --detail 3000
picture deep-1000.png --center 0,1 --radius 1e-1000 --size 120x80 --detail 4000
probe probe-default --probe 10,20
probe probe-deep --probe 599,399 --view -0.7454,-0.7452,0.1130,0.1131 --detail 800
probe probe-julia --probe 0,0 --julia --constant 0.3,0.5 --size 320x240
probe bad-option --size 0x5
probe help --help
movie=$scratch/movie
"$render" --movie "$movie" --to -0.8,-0.7,0.05,0.1 --frames 5 --size 96x64 --fps 10 --ease 0.2 >/dev/null 2>&1 || echo "exit $? movie"
for f in "$movie"/frame-*.png "$movie"/movie.txt; do
  echo "$(sha256sum <"$f" | cut -c1-16) movie/$(basename "$f")"
done
