; The Windows installer (scripts/build-windows runs makensis on it): a 64-bit installer that
; installs for the current user alone, without administrator rights, into
; %LOCALAPPDATA%\Programs\ZUMPLEK, with Start-menu entries in Hungarian. The uninstaller takes
; away what the installer put there and nothing else: the teacher's settings
; (%APPDATA%\zumplek) and results (%LOCALAPPDATA%\zumplek) stay.
;   makensis -DVERSION=1.0.0 -DTREE=<the program's folder> -DOUTFILE=zumplek-setup.exe zumplek.nsi
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

Name "ZUMPLEK ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\ZUMPLEK"
InstallDirRegKey HKCU "Software\ZUMPLEK" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUMPLEK"
!define MENU "$SMPROGRAMS\ZUMPLEK"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hungarian"

Section "ZUMPLEK"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r "${TREE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "${MENU}"
    SetOutPath "$PROFILE"
    CreateShortcut "${MENU}\ZUMPLEK gyakorlás.lnk" "$INSTDIR\bin\zumplek.exe" "" \
        "$INSTDIR\bin\zumplek.exe" 0 SW_SHOWNORMAL "" "A vegyjelek gyakorlása"
    CreateShortcut "${MENU}\ZUMPLEK gyakorlás ablakban.lnk" "$INSTDIR\bin\zumplek.exe" \
        "--window" "$INSTDIR\bin\zumplek.exe" 0 SW_SHOWNORMAL "" \
        "A vegyjelek gyakorlása ablakban"
    CreateShortcut "${MENU}\ZUMPLEK eredmények.lnk" "$INSTDIR\bin\zumplek.exe" \
        "--open-report" "$INSTDIR\bin\zumplek.exe" 0 SW_SHOWNORMAL "" \
        "Az eredmények oldala a böngészőben"
    ; The class server prints its address and what it hears in a console window of its own;
    ; closing that window ends it.
    CreateShortcut "${MENU}\ZUMPLEK osztályszerver.lnk" "$SYSDIR\cmd.exe" \
        '/k ""$INSTDIR\bin\zumplek.exe" --serve"' "$INSTDIR\bin\zumplek.exe" 0 \
        SW_SHOWNORMAL "" "Az egész osztály egyszerre: a tanári szerver"
    CreateShortcut "${MENU}\ZUMPLEK eltávolítása.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKCU "Software\ZUMPLEK" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "ZUMPLEK"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "ZUMPLEK developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\zumplek.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    ; Only what the installer wrote: a folder the teacher chose may hold other files too.
    RMDir /r "$INSTDIR\bin"
    RMDir /r "$INSTDIR\share"
    RMDir /r "$INSTDIR\licences"
    Delete "$INSTDIR\tanari-utmutato.md"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "${MENU}\*.lnk"
    RMDir "${MENU}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\ZUMPLEK"
SectionEnd
