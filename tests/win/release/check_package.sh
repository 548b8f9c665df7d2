#!/usr/bin/env bash
# Packs a release of this build twice with scripts/release.sh and checks it: the same bytes both
# times, the zip's exact entries, 64-bit programs of the right kind, the shader as in the sources,
# a read-me with Windows line ends, and a 64-bit installer.
#   check_package.sh RELEASE_SCRIPT BUILD_DIR VERSION SHADER_SOURCE SCRATCH_FOLDER
# The first pack stays in SCRATCH_FOLDER/dist for the installer test.
set -uo pipefail

release=${1:?usage: check_package.sh RELEASE_SCRIPT BUILD_DIR VERSION SHADER_SOURCE SCRATCH_FOLDER}
build=${2:?}
version=${3:?}
shader_source=${4:?}
scratch=$(realpath -m "${5:?}")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

name=quorrals-$version
zip_name=$name-win64.zip
setup_name=$name-win64-setup.exe

rm -rf "$scratch/dist" "$scratch/again" "$scratch/unpacked"
for dir in dist again; do
  QUORRALS_RELEASE_BUILD_DIR=$build QUORRALS_RELEASE_NO_BUILD=1 "$release" "$scratch/$dir" >/dev/null ||
    fail "release.sh into $scratch/$dir"
done
dist=$scratch/dist

listing=$(cd "$dist" && LC_ALL=C ls -A)
[ "$listing" = "$(printf '%s\n' "$setup_name" "$zip_name")" ] ||
  fail "release.sh left in its folder: $listing"
for f in "$zip_name" "$setup_name"; do
  cmp -s "$dist/$f" "$scratch/again/$f" || fail "two packs of the same build differ in $f"
done

expected_entries=$(printf '%s\n' "$name/" "$name/QuorralPixelShader.ps" "$name/Quorrals.exe" \
  "$name/QuorralsPixelShader.exe" "$name/README.txt" "$name/quorrals-render.exe")
entries=$(unzip -Z1 "$dist/$zip_name") || fail "unzip cannot list $zip_name"
[ "$entries" = "$expected_entries" ] || fail "$zip_name holds:
$entries
instead of:
$expected_entries"

mkdir -p "$scratch/unpacked"
unzip -q "$dist/$zip_name" -d "$scratch/unpacked" || fail "unzip $zip_name"
top=$scratch/unpacked/$name

# "PE32+ x86-64 GUI" or "PE32+ x86-64 CUI" (console) from the headers of a Windows program.
program_kind() {
  x86_64-w64-mingw32-objdump -p "$1" 2>/dev/null | awk '
    /file format pei-x86-64/ { machine = "x86-64" }
    /^Magic/ && $2 == "020b" { magic = "PE32+" }
    /^Subsystem/ { subsystem = $NF; gsub(/[()]/, "", subsystem) }
    END { print magic " " machine " " subsystem }'
}

# The explorer and the viewer are GUI programs, the renderer a console program.
while read -r program kind; do
  found=$(program_kind "$top/$program")
  [ "$found" = "PE32+ x86-64 $kind" ] || fail "$program is \"$found\", not a 64-bit $kind program"
done <<'PROGRAMS'
Quorrals.exe GUI
QuorralsPixelShader.exe GUI
quorrals-render.exe CUI
PROGRAMS

cmp -s "$top/QuorralPixelShader.ps" "$shader_source" || fail "the packed shader differs from $shader_source"

readme=$top/README.txt
[ "$(head -n 1 "$readme")" = $'Quorrals '"$version"$'\r' ] || fail "README.txt does not begin with \"Quorrals $version\""
[ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "README.txt does not end in CR LF"
bare_lines=$(grep -c -v $'\r$' "$readme")
[ "$bare_lines" = 0 ] || fail "README.txt has $bare_lines lines without CR"
grep -q 'QuorralPixelShader.ps' "$readme" || fail "README.txt does not say where the shader must lie"

found=$(program_kind "$dist/$setup_name")
[ "$found" = "PE32+ x86-64 GUI" ] || fail "$setup_name is \"$found\", not a 64-bit GUI program"

echo "release package $zip_name and $setup_name checked"
