#!/usr/bin/env bash
# Builds the Windows programs and packs a release: a zip and an installer.
#   scripts/release.sh [OUT_DIR]      (default dist/)
# gives OUT_DIR/quorrals-VERSION-win64.zip and OUT_DIR/quorrals-VERSION-win64-setup.exe, VERSION
# being the project version of CMakeLists.txt.
#   QUORRALS_RELEASE_BUILD_DIR   the Windows build to pack (default build/windows)
#   QUORRALS_RELEASE_NO_BUILD=1  pack that build as it is, without installing, configuring or building
#   SOURCE_DATE_EPOCH            the date stamped on every packed file (default: the last commit's)
# The same build and date give the same bytes in both files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

out=$(realpath -m "${1:-$root/dist}")
build=$(realpath -m "${QUORRALS_RELEASE_BUILD_DIR:-$root/build/windows}")

version=$(sed -n 's/^project(Quorrals VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "release.sh: no project version found in CMakeLists.txt" >&2
  exit 1
fi
name=quorrals-$version

if [ "${QUORRALS_RELEASE_NO_BUILD:-0}" != 1 ]; then
  "$root/scripts/install-deps.sh"
  (cd "$root" && cmake --preset windows -B "$build" >/dev/null)
  # Build progress goes to stderr: stdout names only the two files made.
  cmake --build "$build" --parallel "$(nproc)" \
    --target Quorrals QuorralsPixelShader quorrals-render quorrals_pixel_shader >&2
fi

bin=$build/bin
for f in Quorrals.exe QuorralsPixelShader.exe QuorralPixelShader.ps quorrals-render.exe; do
  if [ ! -f "$bin/$f" ]; then
    echo "release.sh: $bin/$f is missing: build $build first" >&2
    exit 1
  fi
done

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)}
export SOURCE_DATE_EPOCH=$epoch
# zip stores local times: one time zone for every machine.
export TZ=UTC

mkdir -p "$out"
stage=$(mktemp -d "$out/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir "$dir"

# strip stamps SOURCE_DATE_EPOCH into the header in place of the link time.
for f in Quorrals.exe QuorralsPixelShader.exe quorrals-render.exe; do
  x86_64-w64-mingw32-strip --strip-all -o "$dir/$f" "$bin/$f"
done
cp "$bin/QuorralPixelShader.ps" "$dir/"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/installer/README.txt" > "$dir/README.txt"

chmod 0755 "$dir" "$dir"/*.exe
chmod 0644 "$dir/QuorralPixelShader.ps" "$dir/README.txt"
touch -h -d "@$epoch" "$dir" "$dir"/*

zip_file=$out/$name-win64.zip
rm -f "$zip_file"
(cd "$stage" && { echo "$name/"; find "$name" -type f | LC_ALL=C sort; } | zip -X -9 -q "$zip_file" -@)
touch -d "@$epoch" "$zip_file"

installed_kb=$(du -sk --apparent-size "$dir" | cut -f1)
setup_file=$out/$name-win64-setup.exe
# Warnings count as errors; the compiler's report is shown only when it fails.
if ! log=$(makensis -V2 -WX -NOCD \
    "-DVERSION=$version" "-DSTAGE_DIR=$dir" "-DOUT_FILE=$setup_file" "-DINSTALLED_KB=$installed_kb" \
    "$root/installer/quorrals.nsi" 2>&1); then
  echo "$log" >&2
  exit 1
fi
touch -d "@$epoch" "$setup_file"

echo "$zip_file"
echo "$setup_file"
