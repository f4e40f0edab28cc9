; The Windows installer: a per-user install (no elevation) into
; %LOCALAPPDATA%\Programs\Vantolux with Start menu entries, "Open with" entries
; and verbs for .glb, .gltf and .vtx, a Send To entry and an Add/Remove
; Programs entry; the uninstaller takes all of it away again.
;
; Made by scripts/package-windows, which defines:
;   VERSION    the project's version (1.2.3)
;   STAGE      the folder with the files to install (the portable zip's)
;   FILES_NSH  the generated list of those files, for the uninstaller
;   ICON       the product's icon
;   OUTFILE    the installer to write
;   SIGN       (optional) a command that signs the file "%1" in place
;
; Command line: /S installs or uninstalls silently. The uninstaller asks
; before removing the user's settings (HKCU\Software\Vantolux); a silent
; uninstall keeps them unless /PURGE is given.

Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh

!define PRODUCT "Vantolux"
!define PUBLISHER "The Vantolux project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantolux"
!define SETTINGS_KEY "Software\Vantolux"
!define CLASSES "Software\Classes"
!define UNINSTALLER "Uninstall Vantolux.exe"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vantolux"
; An earlier install, wherever it went, is upgraded in place.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!ifdef SIGN
  !finalize '${SIGN}' = 0
  !uninstfinalize '${SIGN}' = 0
!endif

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "Vantolux-Setup-${VERSION}.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\vantolux-view.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Open a model in Vantolux View"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Samples"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the sample screen savers"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!include "${FILES_NSH}"

; The ProgID of one extension: listed under "Open with" without becoming the
; default, with its verbs; the verbs are also added for the type itself, so
; the context menu shows them whatever program opens the file.
!macro Associate EXT DESCRIPTION MAKES_SAVER
  WriteRegStr HKCU "${CLASSES}\.${EXT}\OpenWithProgids" "Vantolux.${EXT}" ""
  WriteRegStr HKCU "${CLASSES}\Vantolux.${EXT}" "" "${DESCRIPTION}"
  WriteRegStr HKCU "${CLASSES}\Vantolux.${EXT}\DefaultIcon" "" "$INSTDIR\vantolux-view.exe,0"
  WriteRegStr HKCU "${CLASSES}\Vantolux.${EXT}\shell" "" "Vantolux.View"
  WriteRegStr HKCU "${CLASSES}\Vantolux.${EXT}\shell\Vantolux.View" "" "View in Vantolux"
  WriteRegStr HKCU "${CLASSES}\Vantolux.${EXT}\shell\Vantolux.View\command" "" '"$INSTDIR\vantolux-view.exe" "%1"'
  WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell\Vantolux.View" "" "View in Vantolux"
  WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell\Vantolux.View" "Icon" "$INSTDIR\vantolux-view.exe,0"
  WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell\Vantolux.View\command" "" '"$INSTDIR\vantolux-view.exe" "%1"'
  !if ${MAKES_SAVER} == 1
    WriteRegStr HKCU "${CLASSES}\Vantolux.${EXT}\shell\Vantolux.MakeSaver" "" "Make a screen saver"
    WriteRegStr HKCU "${CLASSES}\Vantolux.${EXT}\shell\Vantolux.MakeSaver\command" "" '"$INSTDIR\vantolux-pack.exe" "%1"'
    WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell\Vantolux.MakeSaver" "" "Make a screen saver"
    WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell\Vantolux.MakeSaver" "Icon" "$INSTDIR\vantolux-pack.exe,0"
    WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell\Vantolux.MakeSaver\command" "" '"$INSTDIR\vantolux-pack.exe" "%1"'
  !endif
!macroend

; Takes away what Associate wrote, and the keys above it only when nothing
; else is left in them: another program's entries for the type stay.
!macro Dissociate EXT
  DeleteRegKey HKCU "${CLASSES}\Vantolux.${EXT}"
  DeleteRegValue HKCU "${CLASSES}\.${EXT}\OpenWithProgids" "Vantolux.${EXT}"
  DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}\.${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}\.${EXT}"
  DeleteRegKey HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell\Vantolux.View"
  DeleteRegKey HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell\Vantolux.MakeSaver"
  DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}\SystemFileAssociations\.${EXT}\shell"
  DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}\SystemFileAssociations\.${EXT}"
  DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}\SystemFileAssociations"
!macroend

; Everything but the user's installed savers and settings: the files, the
; shortcuts, the associations and the uninstall entry. An upgrade runs this
; part alone (/UPGRADE) before the new files go in, so files an older version
; had and this one has not do not stay behind.
!macro RemoveProduct
  SetShellVarContext current
  !insertmacro RemoveVantoluxFiles
  Delete "$SMPROGRAMS\Vantolux\Vantolux View.lnk"
  Delete "$SMPROGRAMS\Vantolux\Samples.lnk"
  Delete "$SMPROGRAMS\Vantolux\Screen Saver Settings.lnk"
  RMDir "$SMPROGRAMS\Vantolux"
  Delete "$SENDTO\Make a screen saver.lnk"
  !insertmacro Dissociate glb
  !insertmacro Dissociate gltf
  !insertmacro Dissociate vtx
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Section "Vantolux" SecMain
  SectionIn RO
  SetShellVarContext current
  ; Upgrading in place: the installed version's uninstaller takes its own
  ; files away first (keeping settings and installed savers), from wherever
  ; it was installed, even when another folder was chosen this time.
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${FileExists} "$R0\${UNINSTALLER}"
    StrCpy $R0 "$INSTDIR"
  ${EndIf}
  ${If} ${FileExists} "$R0\${UNINSTALLER}"
    DetailPrint "Removing the files of the version installed in $R0"
    InitPluginsDir
    CopyFiles /SILENT "$R0\${UNINSTALLER}" "$PLUGINSDIR\old-uninstaller.exe"
    ExecWait '"$PLUGINSDIR\old-uninstaller.exe" /S /UPGRADE _?=$R0'
    Delete "$PLUGINSDIR\old-uninstaller.exe"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateDirectory "$SMPROGRAMS\Vantolux"
  CreateShortcut "$SMPROGRAMS\Vantolux\Vantolux View.lnk" "$INSTDIR\vantolux-view.exe" "" \
    "$INSTDIR\vantolux-view.exe" 0 SW_SHOWNORMAL "" "Open a scene, model or screen saver in the live view"
  CreateShortcut "$SMPROGRAMS\Vantolux\Samples.lnk" "$INSTDIR\Samples" "" "" 0 SW_SHOWNORMAL "" \
    "The sample screen savers: right-click one and choose Install"
  CreateShortcut "$SMPROGRAMS\Vantolux\Screen Saver Settings.lnk" "$SYSDIR\control.exe" "desk.cpl,,@screensaver" \
    "$SYSDIR\desk.cpl" 0 SW_SHOWNORMAL "" "Choose the screen saver"
  ; Explorer passes the files sent to it as the arguments.
  CreateShortcut "$SENDTO\Make a screen saver.lnk" "$INSTDIR\vantolux-pack.exe" "" \
    "$INSTDIR\vantolux-pack.exe" 0 SW_SHOWNORMAL "" "Make a Vantolux screen saver from a glTF model or scene"

  !insertmacro Associate glb "glTF binary model" 1
  !insertmacro Associate gltf "glTF model" 1
  !insertmacro Associate vtx "Vantolux scene package" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantolux-view.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/UPGRADE" $R1
  ${If} ${Errors}
    ; The savers `vantolux-pack --install` put in, through their records; it
    ; prints what it could not undo, and leaves that in place.
    ${If} ${FileExists} "$INSTDIR\vantolux-pack.exe"
      DetailPrint "Uninstalling the screen savers installed with vantolux-pack --install"
      nsExec::ExecToLog '"$INSTDIR\vantolux-pack.exe" --uninstall-all'
      Pop $0
      ${If} $0 != 0
        DetailPrint "Some installed screen savers were left in place (see above)"
      ${EndIf}
    ${EndIf}

    ClearErrors
    ${GetOptions} $R0 "/PURGE" $R1
    ${IfNot} ${Errors}
      DeleteRegKey HKCU "${SETTINGS_KEY}"
    ${ElseIfNot} ${Silent}
      MessageBox MB_YESNO|MB_ICONQUESTION \
        "Also remove your Vantolux settings (what you chose in each screen saver's settings)?" \
        /SD IDNO IDNO keep_settings
      DeleteRegKey HKCU "${SETTINGS_KEY}"
      keep_settings:
    ${EndIf}
  ${EndIf}

  !insertmacro RemoveProduct
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; %LOCALAPPDATA%\Programs stays: other programs install there too.
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
