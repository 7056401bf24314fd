; The VIRXANEL installer for Windows: for the player alone (no
; administrator), into %LOCALAPPDATA%\Programs\VIRXANEL, with a Start-menu
; shortcut that plays in a window and keeps the scores in the player's data
; (virxanel.exe --window --data-home), and an uninstaller that removes what
; it installed. Both run silently with /S.
;
;   makensis -DVERSION=1.1.0 -DSOURCE=folder -DOUTFILE=setup.exe installer.nsi
;
; SOURCE holds virxanel.exe, README.txt, LICENSE.txt and THIRD-PARTY.txt. The scores the game
; kept (%LOCALAPPDATA%\VIRXANEL) are the player's and stay.

Unicode true
; 64-bit: the program is, and a 32-bit installer needs a 32-bit Windows layer
; that a 64-bit-only system may not have.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define NAME "VIRXANEL"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include "MUI2.nsh"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\virxanel.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "--window --data-home"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT licence"

Section "VIRXANEL"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}\virxanel.exe"
  File "${SOURCE}\README.txt"
  File "${SOURCE}\LICENSE.txt"
  File "${SOURCE}\THIRD-PARTY.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Started minimized, the console window that Windows opens for the
  ; program is not seen before the game hides it.
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\virxanel.exe" "--window --data-home" \
    "$INSTDIR\virxanel.exe" 0 SW_SHOWMINIMIZED "" "A falling-blocks puzzle game"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "VIRXANEL developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\virxanel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\virxanel.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: anything the player put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
