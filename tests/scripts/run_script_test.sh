#!/usr/bin/env bash
# run.sh's command line, checked without building or starting anything (QUORRALS_RUN_DRY=1): the
# options in any order, and every refusal one line on standard error with exit code 2.
#   run_script_test.sh RUN_SH SCRATCH_FOLDER
set -uo pipefail

run_sh=$(realpath "${1:?usage: run_script_test.sh RUN_SH SCRATCH_FOLDER}")
scratch=$(realpath -m "${2:?}")
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch" || exit 1

failures=0
# expect CODE PATTERN ARGUMENTS...: run.sh ARGUMENTS ends with CODE and its one line of output (on
# standard output for 0, standard error otherwise) matches PATTERN.
expect() {
  local code=$1 pattern=$2
  shift 2
  local out err got
  out=$(QUORRALS_RUN_DRY=1 "$run_sh" "$@" 2>"$scratch/err.txt")
  got=$?
  err=$(cat "$scratch/err.txt")
  local said=$out
  [ "$code" -eq 0 ] || said=$err
  if [ "$got" -ne "$code" ] || [ "$(grep -c '' <<<"$said")" -ne 1 ] || ! grep -Eq -- "$pattern" <<<"$said"; then
    echo "FAILED: run.sh $* ended with $got (expected $code), said '$out' / '$err' (expected /$pattern/)" >&2
    failures=$((failures + 1))
  else
    echo "run.sh $*: $got, $said"
  fi
}

mkdir "$scratch/folder"
echo "precious data" >"$scratch/keep"
expect 0 '^would run Quorrals.exe$'
expect 0 '^would run QuorralsPixelShader.exe$' --viewer
expect 0 "^would run Quorrals.exe and save its first picture into $scratch/shot.png\$" --screenshot shot.png
expect 0 "QuorralsPixelShader.exe and save .* into $scratch/shot.png\$" --viewer --screenshot shot.png
expect 0 "QuorralsPixelShader.exe and save .* into $scratch/shot.png\$" --screenshot shot.png --viewer
expect 0 "QuorralsPixelShader.exe and save .* into /tmp/x.png\$" --screenshot=/tmp/x.png --viewer
expect 0 '^usage: ' --help
version=$(sed -n 's/^project(Quorrals VERSION \([0-9.]*\).*/\1/p' "$(dirname "$run_sh")/CMakeLists.txt")
expect 0 "^Quorrals ${version//./\\.}\$" --version
expect 2 '^run.sh: --screenshot needs a FILE' --screenshot
expect 2 '^run.sh: --screenshot needs a FILE' --screenshot --viewer
expect 2 '^run.sh: --screenshot needs a FILE' --screenshot=
expect 2 "^run.sh: cannot write $scratch/missing/shot.png: there is no folder $scratch/missing\$" --screenshot missing/shot.png
expect 2 "^run.sh: cannot write $scratch/folder: it is a folder\$" --screenshot folder
expect 2 "^run.sh: --screenshot needs a FILE.png, got '$scratch/keep'" --screenshot keep
expect 2 "^run.sh: --screenshot needs a FILE.png, got '$scratch/x.txt'" --screenshot x.txt
expect 2 "^run.sh: --screenshot needs a FILE.png, got '$scratch/.png'" --screenshot .png
expect 0 "^would run Quorrals.exe and save its first picture into $scratch/SHOT.PNG\$" --screenshot SHOT.PNG
expect 2 "^run.sh: unknown argument '--frobnicate'" --frobnicate
expect 2 "^run.sh: unknown argument 'extra'" --screenshot shot.png extra
[ -e "$scratch/shot.png" ] && { echo "FAILED: a dry run wrote shot.png" >&2; failures=$((failures + 1)); }
[ "$(cat "$scratch/keep")" = "precious data" ] || { echo "FAILED: a refused run changed keep" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "passed"
