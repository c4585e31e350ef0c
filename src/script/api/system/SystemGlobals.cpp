#include "script/api/GlobalFunctions.h"

namespace kestro::api {

// The system, the desktop and messages.
// Rows without a handler answer 0 until their code is built.
std::span<const GlobalFunction> systemGlobals()
{
    static const GlobalFunction rows[] = {
        {"function GetUserName: string", nullptr, GlobalNone, "System"},
        {"function GetComputerName: string", nullptr, GlobalNone, "System"},
        {"function ChangeKeyboardLayout(Lang: integer): Boolean", nullptr, GlobalNone, "System"},
        {"function GetHardDiskSerial(DriveLetter: string): string", nullptr, GlobalNone, "System"},
        {"function ParamStr(Index: Integer): string", nullptr, GlobalNone, "System"},
        {"function ParamCount: Integer", nullptr, GlobalNone, "System"},
        {"function GetEnvironmentVariable(const VarName: string): string", nullptr, GlobalNone, "System"},
        {"function KillTask(ExeFileName: string): Integer", nullptr, GlobalNone, "System"},
        {"procedure MessageBeep(TypeSound: integer)", nullptr, GlobalNone, "ctOther"},
        {"procedure Beep(Freq, Duration: integer)", nullptr, GlobalNone, "ctOther"},
        {"function PlaySound(FileName: string): boolean", nullptr, GlobalNone, "ctOther"},
        {"procedure ClipboardSet(text: string)", nullptr, GlobalNone, "System"},
        {"function ClipboardGet: string", nullptr, GlobalNone, "System"},
        {"procedure Sleep(milliseconds: integer)", nullptr, GlobalNone, "System"},
        {"function GetTickCount: cardinal", nullptr, GlobalNone, "System"},
        {"function MessageDlgTimeOut(Msg, Caption: string; Flags: integer; Milliseconds: integer)", nullptr, GlobalNone, "ctOther"},
        {"function MessageBox(const Text, Caption: string; Flags: Longint): Integer", nullptr, GlobalNone, "ctOther"},
        {"function FindWindow(ClassName, WindowName: string): integer", nullptr, GlobalNone, "System"},
        {"function SetParent(hWndChild, hWndNewParent: integer): integer", nullptr, GlobalNone, "System"},
        {"function SetWindowPos(hWnd: integer; hWndInsertAfter: integer; X, Y, cx, cy: Integer; uFlags: integer): boolean", nullptr, GlobalNone, "System"},
        {"function SetWindowLong(hWnd: Integer; nIndex: Integer; dwNewLong: Integer): Integer", nullptr, GlobalNone, "System"},
        {"function GetWindowLong(hWnd: Integer; nIndex: Integer): Integer", nullptr, GlobalNone, "System"},
        {"function PostMessage(hWnd, Msg, wParam, lParam: integer): integer", nullptr, GlobalNone, "System"},
        {"function SendMessage(hWnd, Msg, wParam, lParam: integer): integer", nullptr, GlobalNone, "System"},
        {"procedure GetCursorPos(var X, Y: integer)", nullptr, GlobalNone, "System"},
    };
    return rows;
}

} // namespace kestro::api
