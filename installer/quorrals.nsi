; The Windows installer of Quorrals, built by scripts/release.sh:
;   makensis -DVERSION=0.5.1 -DSTAGE_DIR=folder -DOUT_FILE=setup.exe -DINSTALLED_KB=n quorrals.nsi
; STAGE_DIR holds the files of the release zip's top folder.
;
; A machine-wide install: Program Files, the Start menu of all users and the Add/Remove Programs
; entry in HKLM all need an administrator, so the installer asks for one. /S installs and uninstalls
; silently, /D=folder (last on the command line) installs elsewhere.

!ifndef VERSION | STAGE_DIR | OUT_FILE | INSTALLED_KB
  !error "VERSION, STAGE_DIR, OUT_FILE and INSTALLED_KB must be defined"
!endif

Unicode true
; A 64-bit installer for 64-bit programs: it sees the 64-bit Program Files and registry, and a
; 32-bit Windows refuses to start it at all.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!define kProduct "Quorrals"
!define kUninstallKey "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrals"
!define kMenuFolder "$SMPROGRAMS\Quorrals"
!define kNoD3dxText "QuorralsPixelShader.exe needs d3dx9_43.dll, which this system lacks: install the DirectX 9 end-user runtime to run it. Quorrals.exe runs without it."

Name "${kProduct} ${VERSION}"
OutFile "${OUT_FILE}"
Icon "${__FILEDIR__}\..\resources\quorrals.ico"
UninstallIcon "${__FILEDIR__}\..\resources\quorrals.ico"
InstallDir "$PROGRAMFILES64\Quorrals"
; An update goes where the last install went.
InstallDirRegKey HKLM "${kUninstallKey}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${kProduct}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${kProduct} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${kProduct}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${kProduct}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The registry view is the native one already; saying so keeps it should the stub ever change.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Quorrals"
  SetOutPath "$INSTDIR"
  File "${STAGE_DIR}\Quorrals.exe"
  File "${STAGE_DIR}\QuorralsPixelShader.exe"
  ; The viewer reads its shader from its current directory: the file goes beside it.
  File "${STAGE_DIR}\QuorralPixelShader.ps"
  File "${STAGE_DIR}\quorrals-render.exe"
  File "${STAGE_DIR}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; CreateShortCut takes the current output folder as the shortcut's working folder, which the
  ; viewer needs to find its shader.
  CreateDirectory "${kMenuFolder}"
  SetOutPath "$INSTDIR"
  CreateShortCut "${kMenuFolder}\Quorrals.lnk" "$INSTDIR\Quorrals.exe" "" \
      "$INSTDIR\Quorrals.exe" 0 SW_SHOWNORMAL "" "Escape-time fractal explorer"
  CreateShortCut "${kMenuFolder}\Quorrals Pixel Shader.lnk" "$INSTDIR\QuorralsPixelShader.exe" "" \
      "$INSTDIR\QuorralsPixelShader.exe" 0 SW_SHOWNORMAL "" "The Mandelbrot set drawn by a pixel shader"

  WriteRegStr HKLM "${kUninstallKey}" "DisplayName" "${kProduct}"
  WriteRegStr HKLM "${kUninstallKey}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${kUninstallKey}" "Publisher" "${kProduct}"
  WriteRegStr HKLM "${kUninstallKey}" "DisplayIcon" "$INSTDIR\Quorrals.exe,0"
  WriteRegStr HKLM "${kUninstallKey}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${kUninstallKey}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${kUninstallKey}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${kUninstallKey}" "NoModify" 1
  WriteRegDWORD HKLM "${kUninstallKey}" "NoRepair" 1
  WriteRegDWORD HKLM "${kUninstallKey}" "EstimatedSize" ${INSTALLED_KB}

  ; D3DX 9 is no part of Windows: it comes with the DirectX 9 end-user runtime, whose licence
  ; allows it to be installed only by that runtime's own installer.
  IfFileExists "$SYSDIR\d3dx9_43.dll" +2
    MessageBox MB_OK|MB_ICONINFORMATION "${kNoD3dxText}" /SD IDOK
SectionEnd

; Deletes a file, waiting up to five seconds for a program that still holds it to end: this
; uninstaller runs as a copy of itself, started by uninstall.exe, which may not have finished
; ending yet, and a program closed just before may still be ending too. $0 counts the tries.
!macro DeleteWhenFree file
  StrCpy $0 0
  Delete "${file}"
  IfFileExists "${file}" 0 +5
    IntOp $0 $0 + 1
    IntCmp $0 50 +3
    Sleep 100
    Goto -5
!macroend

; Removes exactly what the installer made. RMDir without /r leaves a folder that holds anything
; else, such as pictures the user saved beside the renderer.
Section "Uninstall"
  !insertmacro DeleteWhenFree "$INSTDIR\Quorrals.exe"
  !insertmacro DeleteWhenFree "$INSTDIR\QuorralsPixelShader.exe"
  !insertmacro DeleteWhenFree "$INSTDIR\QuorralPixelShader.ps"
  !insertmacro DeleteWhenFree "$INSTDIR\quorrals-render.exe"
  !insertmacro DeleteWhenFree "$INSTDIR\README.txt"
  !insertmacro DeleteWhenFree "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "${kMenuFolder}\Quorrals.lnk"
  Delete "${kMenuFolder}\Quorrals Pixel Shader.lnk"
  RMDir "${kMenuFolder}"

  DeleteRegKey HKLM "${kUninstallKey}"
SectionEnd
