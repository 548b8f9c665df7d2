#!/usr/bin/env bash
# The objects compiled for AVX2 (*_avx2.cpp) must define their kernel's entries alone (plain
# functions whose names end in Avx2, at least one) and nothing weak or in a COMDAT group: the
# linker keeps one copy of each inline
# or template function among all the objects that define it, and should it keep the AVX2 copy of
# one the whole program shares, a processor without AVX2 would crash in code that is not a kernel.
# Nor may the deep loop and the logarithm hold a fused multiply-add, which would round their
# products otherwise than the other builds do.
#   avx2_object_symbols.sh NM OBJDUMP OBJECT...   (objects not named *_avx2.* are passed over)
set -uo pipefail

nm=${1:?usage: avx2_object_symbols.sh NM OBJDUMP OBJECT...}
objdump=${2:?}
shift 2

checked=0
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

for object in "$@"; do
  case ${object##*/} in *_avx2.*) ;; *) continue ;; esac
  checked=$((checked + 1))
  name=${object##*/}
  # name, type, value, size per defined external symbol.
  externals=$("$nm" -P --defined-only -g "$object") || { fail "$nm cannot read $object"; continue; }
  [ -n "$externals" ] || fail "$name defines no external symbol"
  # Entries are named for the instruction set: EscapeRunAvx2, ColourRunAvx2, ...
  others=$("$nm" -P -C --defined-only -g "$object" | sed 's/ [A-Za-z] [0-9a-fA-F ]*$//' | grep -v -E '^(quorrals::)?[A-Za-z0-9_]+Avx2\(')
  [ -z "$others" ] || fail "$name defines external symbols that are not its kernel's entries: $others"
  weak=$(awk '$2 ~ /^[WwVvu]$/ { print $1 }' <<<"$externals")
  [ -z "$weak" ] || fail "$name defines weak or unique symbols: $weak"
  headers=$("$objdump" -h "$object")
  if grep -q 'file format pe-' <<<"$headers"; then
    # COFF: COMDAT sections are marked LINK_ONCE.
    comdat=$(awk '/^ *[0-9]+ / { name = $2 } /LINK_ONCE/ { print name }' <<<"$headers" | tr '\n' ' ')
  else
    # ELF: COMDAT groups, each named by its signature symbol.
    comdat=$(LC_ALL=C readelf -g -W "$object" | awk -F'[][]' '/^COMDAT group section/ { print $4 }' | tr '\n' ' ')
  fi
  [ -z "${comdat// /}" ] || fail "$name has COMDAT sections: $comdat"
  case $name in
    deep_avx2.* | natural_log_avx2.*)
      fused=$("$objdump" -d "$object" | grep -c -E '\bvf(n?m(add|sub)|maddsub|msubadd)[0-9]*[a-z]*' || true)
      [ "$fused" -eq 0 ] || fail "$name holds $fused fused multiply-add instructions" ;;
  esac
  echo "$name: $(awk '{ print $1 }' <<<"$externals")"
done

[ "$checked" -ge 1 ] || fail "no *_avx2 object among the $# given"
[ "$failures" -eq 0 ] || exit 1
echo "all $checked AVX2 objects define their kernel alone"
