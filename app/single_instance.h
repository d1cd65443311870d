// The single-instance guard: a named event marks a running copy. Also the
// routines it uses: the MD5 text of its default name and the search for the
// running copy's window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Returns when no other copy runs (the event is then created and kept open
// until the process ends); otherwise tells the user when asked to and ends
// the program with exit code 0. name receives the name actually used (the
// MD5 of a fixed text when empty); an empty message counts as none passed
// and receives the default when the message is shown. style gets
// MB_TASKMODAL unless it asks for MB_SYSTEMMODAL.
void EnsureSingleInstance(std::string& name, bool showMessage, std::string& message, int32_t style = 0,
                          bool activateRunningCopy = false);
// Without a message: the default one is shown when showMessage is true.
void EnsureSingleInstance(std::string& name, bool showMessage = false);
// Without a name: the event is named after the MD5 of the fixed text.
void EnsureSingleInstance();

// Texts of the guard.
constexpr const char* kDefaultNameSource = "你懒得输入，我就写死，略略";
constexpr const char* kDefaultRunningMessage = "对不起,该进程已打开!";
constexpr const char* kRunningMessageCaption = "友情提醒:";

// MD5 of data through CryptoAPI as 32 hexadecimal digits (see FormatMd5Hex);
// empty when the digest cannot be computed.
std::string Md5Hex(const std::string& data, bool upperCase = false, bool shortForm = false);

// The first visible top-level window of the first process running an exe of
// this file name (compared without regard to ASCII case); none after 100 ms.
HWND FindRunningCopyWindow(const std::string& exeFileName);
// The id of the first process in a Toolhelp snapshot whose exe file name
// equals exeFileName; 0 when none. Without caseSensitive only ASCII letters
// are folded (GBK trail bytes are left alone).
DWORD FindProcessByExeName(const std::string& exeFileName, bool caseSensitive = false);
// Walks the top-level windows, over and over, until the first visible one of
// the process turns up or the time-out (ms; negative: a year) passes, and
// processes this thread's pending messages meanwhile. The window found is
// the result only if each non-empty filter occurs in its title, resp. class
// name; later windows of the process are not looked at.
HWND FindProcessWindow(DWORD processId, const std::string& titleFilter = std::string(),
                       const std::string& classFilter = std::string(), int32_t timeoutMs = -1,
                       bool visibleOnly = false);
// Brings the window to the top of the z-order, activating it unless told not
// to; true when SetWindowPos succeeded.
bool RaiseWindow(HWND window, bool activate = true);
