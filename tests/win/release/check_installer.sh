#!/usr/bin/env bash
# The installer under Wine, silently, as an administrator's script would run it: the installed files
# (the zip's, plus the uninstaller), the two Start-menu shortcuts and their working folder, the
# Add/Remove Programs entry, the renderer and the viewer started as installed, then the silent
# uninstall from that entry, after which the prefix's files and entries are as they were before.
#   check_installer.sh SETUP_EXE ZIP VERSION RELEASE_PROBE_EXE SCRATCH_FOLDER
# The display and the Wine prefix come from tests/win/run-wine-tests.sh.
set -uo pipefail

setup=$(realpath -m "${1:?usage: check_installer.sh SETUP_EXE ZIP VERSION RELEASE_PROBE_EXE SCRATCH_FOLDER}")
zip=$(realpath -m "${2:?}")
version=${3:?}
probe=$(realpath -m "${4:?}")
scratch=$(realpath -m "${5:?}")
: "${WINEPREFIX:?run inside tests/win/run-wine-tests.sh}"

readonly kUninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrals'
readonly kViewerTitle='Quorral Pixel Shader Test'
readonly kWaitSeconds=30
readonly kExplorerLink='Quorrals.lnk'
readonly kViewerLink='Quorrals Pixel Shader.lnk'

viewer_started=0
mkdir -p "$scratch"
# Every Wine program's own messages (its error channel), appended in order; a failure shows them.
readonly wine_log=$scratch/wine-messages.txt
: >"$wine_log"

fail() {
  echo "FAILED: $*" >&2
  if [ -s "$wine_log" ]; then
    echo "--- the last Wine messages ($wine_log), repeated lines counted once:" >&2
    awk '$0 == last { n++; next } { if (n) print "    (" n + 1 " times in all)"; print; last = $0; n = 0 }
         END { if (n) print "    (" n + 1 " times in all)" }' "$wine_log" | tail -n 80 >&2
  fi
  exit 1
}

# wine with the program's stderr and Wine's error messages added to the log. The setting starts
# with -all so that the wine wrapper skips its note on missing 32-bit support.
logged_wine() {
  echo "--- wine $*" >>"$wine_log"
  WINEDEBUG=-all,err+all wine "$@" 2>>"$wine_log"
}

# Asks release_probe; its answers are 0 (yes), 3 (no) and 4 (wrong command line). Any other code
# means it never got to answer (Wine failed to start it, or it crashed): it is then asked once more,
# and says so. Each question only looks, waits or closes a window, so asking again is safe.
ask_probe() {
  local code attempt
  for attempt in 1 2; do
    logged_wine "$probe" "$@" </dev/null | tr -d '\r'
    code=${PIPESTATUS[0]}
    case $code in 0 | 3 | 4) return "$code" ;; esac
    echo "release_probe $1 ended with code $code before answering (attempt $attempt of 2)" >&2
  done
  return "$code"
}

cleanup() {
  if [ "$viewer_started" = 1 ]; then
    ask_probe close-window "$kViewerTitle" 10 >/dev/null 2>&1
  fi
}
trap cleanup EXIT

windows_variable() {
  logged_wine cmd /c echo "%$1%" </dev/null | tr -d '\r'
}

# The files and uninstall entries an install may touch. The temporary folders are left out: the
# uninstaller runs from a copy of itself there, as the system's own tools do.
snapshot() {
  (cd "$WINEPREFIX/drive_c" &&
    find "Program Files" ProgramData users -path '*/Temp' -prune -o -print | LC_ALL=C sort)
  for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
             'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    logged_wine reg query "$key" </dev/null | tr -d '\r'
  done
}

uninstaller_copies() {
  find "$temp_dir" -maxdepth 1 -name '~nsu*.tmp' -printf '%f\n' | LC_ALL=C sort
}

# Every value read here is non-empty when present; an empty answer is asked for once more, since a
# Wine program that fails to start prints nothing either.
registry_value() {
  local value attempt
  for attempt in 1 2; do
    value=$(logged_wine reg query "$kUninstallKey" /v "$1" </dev/null | tr -d '\r' |
      sed -n "s/^ *$1 *REG_[A-Z_]* *//p")
    [ -n "$value" ] && break
  done
  printf '%s\n' "$value"
}

install_win="$(windows_variable ProgramFiles)\\Quorrals"
menu_win="$(windows_variable ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\Quorrals"
install_dir=$(winepath -u "$install_win")
menu_dir=$(winepath -u "$menu_win")

# What a failed earlier run may have left.
if [ -e "$install_dir" ] || [ -e "$menu_dir" ] || logged_wine reg query "$kUninstallKey" >/dev/null </dev/null; then
  echo "removing an earlier test install"
  rm -rf "$install_dir" "$menu_dir"
  logged_wine reg delete "$kUninstallKey" /f >/dev/null </dev/null
fi
snapshot > "$scratch/before.txt"
temp_dir=$(winepath -u "$(windows_variable TEMP)")
uninstaller_copies > "$scratch/temp-before.txt"

logged_wine "$setup" /S </dev/null >>"$wine_log" || fail "the silent install ended with exit code $?"

# The installed files: those of the zip, byte for byte, and the uninstaller.
name=quorrals-$version
files=$(cd "$install_dir" 2>/dev/null && LC_ALL=C ls -A)
expected_files=$(printf '%s\n' QuorralPixelShader.ps Quorrals.exe QuorralsPixelShader.exe README.txt \
  quorrals-render.exe uninstall.exe)
[ "$files" = "$expected_files" ] || fail "$install_win holds:
$files
instead of:
$expected_files"
for f in QuorralPixelShader.ps Quorrals.exe QuorralsPixelShader.exe README.txt quorrals-render.exe; do
  unzip -p "$zip" "$name/$f" | cmp -s - "$install_dir/$f" || fail "the installed $f differs from the zip's"
done

links=$(cd "$menu_dir" 2>/dev/null && LC_ALL=C ls -A)
[ "$links" = "$(printf '%s\n' "$kViewerLink" "$kExplorerLink")" ] || fail "the Start-menu folder $menu_win holds:
$links"
# Both programs start in their own folder; the viewer needs it to find its shader.
for pair in "$kExplorerLink:Quorrals.exe" "$kViewerLink:QuorralsPixelShader.exe"; do
  link=${pair%%:*}
  program=${pair#*:}
  shown=$(ask_probe shortcut "$menu_win\\$link") || fail "cannot read $link (code $?)"
  expected="target: $install_win\\$program
folder: $install_win"
  [ "$shown" = "$expected" ] || fail "$link reads:
$shown
instead of:
$expected"
done

[ "$(registry_value DisplayName)" = Quorrals ] || fail "DisplayName is \"$(registry_value DisplayName)\""
[ "$(registry_value DisplayVersion)" = "$version" ] ||
  fail "DisplayVersion is \"$(registry_value DisplayVersion)\", not $version"
uninstaller="\"$install_win\\uninstall.exe\""
[ "$(registry_value UninstallString)" = "$uninstaller" ] ||
  fail "UninstallString is \"$(registry_value UninstallString)\""
quiet=$(registry_value QuietUninstallString)
[ "$quiet" = "$uninstaller /S" ] || fail "QuietUninstallString is \"$quiet\""
# In the 64-bit view only, where 64-bit Windows looks for the entries of 64-bit programs.
if logged_wine reg query "$kUninstallKey" /reg:32 >/dev/null </dev/null; then
  fail "the uninstall entry is in the 32-bit registry view as well"
fi

# The programs run as installed: the renderer from its folder, the viewer through its shortcut
# started from elsewhere, the way the Start menu starts it.
help=$(cd "$install_dir" && wine ./quorrals-render.exe --help </dev/null 2>&1 | tr -d '\r') ||
  fail "the installed quorrals-render.exe --help failed: $help"
case $help in Usage:*) ;; *) fail "quorrals-render.exe --help printed: $help" ;; esac

viewer_started=1
(cd "$scratch" && logged_wine start /unix "$menu_dir/$kViewerLink") </dev/null >>"$wine_log" ||
  fail "start of $kViewerLink failed"
shown=$(ask_probe wait-window "$kViewerTitle" "$kWaitSeconds") ||
  fail "the viewer started through its shortcut shows no window (code $?): $shown"
closed=$(ask_probe close-window "$kViewerTitle" "$kWaitSeconds") ||
  fail "the viewer did not close (code $?): $closed"
viewer_started=0

# The silent uninstall, as Add/Remove Programs would run it. The uninstaller returns at once and
# goes on as a copy of itself, Un.exe in a new ~nsu*.tmp folder of the temporary folder, which
# Windows removes at the next start and this test at once. Its last step removes the entry.
uninstaller_win=${quiet#\"}
uninstaller_win=${uninstaller_win%%\"*}
uninstall_args=${quiet##*\" }
# Its own exit codes are 0 (the copy started) and 2 (it could not start the copy). Any other code
# comes from Wine: when no copy appeared, the uninstaller never ran and is started once more; when
# one did, the copy goes on and the checks below judge its work.
new_uninstaller_copies() {
  uninstaller_copies | comm -13 "$scratch/temp-before.txt" -
}
for attempt in 1 2; do
  logged_wine "$uninstaller_win" "$uninstall_args" </dev/null >>"$wine_log"
  code=$?
  case $code in 0 | 2) break ;; esac
  echo "the uninstaller ended with code $code, which is Wine's (attempt $attempt of 2)" | tee -a "$wine_log"
  [ -n "$(new_uninstaller_copies)" ] && break
done
if [ "$code" != 0 ] && { [ "$code" = 2 ] || [ -z "$(new_uninstaller_copies)" ]; }; then
  fail "the uninstaller ended with exit code $code"
fi
deadline=$((SECONDS + kWaitSeconds))
while :; do
  left=()
  [ -e "$install_dir" ] && left+=("$install_win")
  [ -e "$menu_dir" ] && left+=("$menu_win")
  logged_wine reg query "$kUninstallKey" >/dev/null </dev/null && left+=("$kUninstallKey")
  [ ${#left[@]} = 0 ] && break
  [ "$SECONDS" -ge "$deadline" ] && fail "left after the uninstall: ${left[*]}
$(cd "$WINEPREFIX/drive_c" && find "Program Files/Quorrals" "ProgramData/Microsoft/Windows/Start Menu/Programs/Quorrals" 2>/dev/null)"
  sleep 0.1
done

ended=$(ask_probe wait-exit Un.exe "$kWaitSeconds") || fail "the uninstaller did not end (code $?): $ended"
uninstaller_copies > "$scratch/temp-after.txt"
comm -13 "$scratch/temp-before.txt" "$scratch/temp-after.txt" | while read -r copy; do
  rm -rf "${temp_dir:?}/$copy"
done

snapshot > "$scratch/after.txt"
changes=$(diff "$scratch/before.txt" "$scratch/after.txt") ||
  fail "install and uninstall changed the prefix:
$changes"

echo "installer $(basename "$setup") installed, ran and uninstalled cleanly"
