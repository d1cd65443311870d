// The single-instance guard against the real kernel objects, CryptoAPI,
// Toolhelp and windows. The paths that end the process run in a child copy of
// this test exe, which the parent starts and watches from outside.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/lifecycle.h"
#include "app/single_instance.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "tests/win32/child_process.h"
#include "tests/win32/child_windows.h"

namespace {

using test_support::EnvironmentValue;
using test_support::OwnExePath;

// ---------------------------------------------------------------- helpers

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// An event name no other test run uses.
std::string UniqueEventName(const char* what) {
  return std::string("Quillfinch guard test ") + what + " " + std::to_string(GetCurrentProcessId()) + " " +
         std::to_string(GetTickCount());
}

bool EventExists(const std::string& name) {
  const platform::UniqueKernelHandle event(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
  return static_cast<bool>(event);
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  const platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return bytes;
  char buffer[1024];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// A top-level window of this process, counting the private messages it gets.
constexpr UINT kProbeMessage = WM_APP + 7;
constexpr const char* kProbeClass = "QfGuardProbeClass";
constexpr const char* kProbeTitle = "Quillfinch Probe 窗口";

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbeMessage) {
    SetWindowLongPtrA(window, GWLP_USERDATA, GetWindowLongPtrA(window, GWLP_USERDATA) + 1);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class ProbeWindow {
 public:
  explicit ProbeWindow(bool visible) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ProbeWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kProbeClass;
    RegisterClassA(&windowClass);  // fails harmlessly when already registered
    m_window = CreateWindowExA(0, kProbeClass, kProbeTitle, WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 100, 100,
                               200, 120, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~ProbeWindow() {
    if (IsWindow(m_window)) DestroyWindow(m_window);
  }
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;

  HWND get() const { return m_window; }
  LONG_PTR ProbeMessagesSeen() const { return GetWindowLongPtrA(m_window, GWLP_USERDATA); }

 private:
  HWND m_window = nullptr;
};

// ---------------------------------------------------------------- Md5Hex

// The GBK bytes of the text whose digest names the event when no name is given.
const std::string kDefaultSourceGbk = "你懒得输入，我就写死，略略";

struct DigestCase {
  std::string data;
  bool upperCase;
  bool shortForm;
  std::string expected;
};

TEST(Md5HexCrypto, KnownVectors) {
  ASSERT_EQ(kDefaultSourceGbk.size(), 26u);  // 13 two-byte GBK characters
  const DigestCase cases[] = {
      {"", false, false, "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", false, false, "900150983cd24fb0d6963f7d28e17f72"},
      {kDefaultSourceGbk, false, false, "917b41c1b5ace220c8b4dcacd5857727"},
      {kDefaultSourceGbk, true, false, "917B41C1B5ACE220C8B4DCACD5857727"},
      {kDefaultSourceGbk, false, true, "b5ace220c8b4dcac"},
      {std::string("a\0b", 3), false, false, "70350f6027bce3713f6b76473084309b"},  // a NUL is data too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Md5Hex(c.data, c.upperCase, c.shortForm), c.expected)
        << "data of " << c.data.size() << " bytes, upper " << c.upperCase << ", short " << c.shortForm;
  }
}

// ---------------------------------------------------------------- passing the guard

TEST(SingleInstanceGuard, FirstCopyCreatesAnAutoResetEventAndKeepsIt) {
  std::string name = UniqueEventName("first");
  const std::string passed = name;
  std::string message = "不该显示";
  ASSERT_FALSE(EventExists(name));

  EnsureSingleInstance(name, true, message);

  EXPECT_EQ(name, passed);
  EXPECT_EQ(message, "不该显示");
  const platform::UniqueKernelHandle event(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()));
  ASSERT_TRUE(event);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "created signalled";
  ASSERT_TRUE(SetEvent(event.get()));
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "not auto-reset";
}

TEST(SingleInstanceGuard, EmptyNameBecomesTheDigestOfTheFixedText) {
  std::string name;
  EnsureSingleInstance(name);

  EXPECT_EQ(name, "917b41c1b5ace220c8b4dcacd5857727");
  ASSERT_EQ(name.size(), 32u);
  for (char c : name) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << name;
  EXPECT_TRUE(EventExists(name));
}

// ---------------------------------------------------------------- ending paths, in a child

constexpr const char* kChildCaseVariable = "QF_GUARD_CHILD_CASE";
constexpr const char* kChildEventVariable = "QF_GUARD_CHILD_EVENT";
constexpr const char* kChildMarkerVariable = "QF_GUARD_CHILD_MARKER";

constexpr const char* kProgramMessage = "本程序已经运行，鼠标光标只有1个，程序多开没有意义……";

struct ChildSetup {
  const char* caseName;
  DWORD openError;    // not 0: the open step fails with it although the event exists
  DWORD createError;  // not 0: the create step fails with it
  bool showMessage;
  const char* message;
  int32_t style;
};

const ChildSetup kChildSetups[] = {
    {"quiet", 0, 0, false, "", 0},
    {"race-default-message", ERROR_FILE_NOT_FOUND, 0, true, "", 0},
    {"system-modal", 0, 0, true, "另一条消息", MB_SYSTEMMODAL},
    // The running copy has higher rights (elevated): its event refuses this
    // one (the parent makes it so, below), which may neither open it nor
    // create it.
    {"higher-rights", 0, 0, true, kProgramMessage, 0},
    {"create-fails", ERROR_FILE_NOT_FOUND, ERROR_NOT_ENOUGH_MEMORY, true, kProgramMessage, 0},
};

std::string* g_childMessage = nullptr;

// Runs inside EndProgram: records that the end went through it, and the
// message as the guard left it.
void WriteChildMarker() {
  const std::string path = EnvironmentValue(kChildMarkerVariable);
  const platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file && g_childMessage) {
    WriteFile(file.get(), g_childMessage->data(), static_cast<DWORD>(g_childMessage->size()), &written, nullptr);
  }
}

DWORD g_failingOpenError = 0;
DWORD g_failingCreateError = 0;

HANDLE WINAPI OpenEventThatFails(DWORD, BOOL, LPCSTR) {
  SetLastError(g_failingOpenError);
  return nullptr;
}

HANDLE WINAPI CreateEventThatFails(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR) {
  SetLastError(g_failingCreateError);
  return nullptr;
}

// The child half of the guard tests: runs the guard against the parent's
// event, with the case's failures. It returns (exit code kChildRoleReturned)
// only when the guard let it run on.
constexpr const char* kGuardRole = "RunGuard";
QF_CHILD_ROLE(RunGuard) {
  const std::string caseName = EnvironmentValue(kChildCaseVariable);
  const ChildSetup* setup = nullptr;
  for (const auto& s : kChildSetups) {
    if (caseName == s.caseName) setup = &s;
  }
  if (!setup) return;

  // A window of this thread, for the parent to see whether the box disables it.
  ProbeWindow window(false);
  if (!window.get()) return;
  platform::ScopedApiOverride restore;
  g_failingOpenError = setup->openError;
  g_failingCreateError = setup->createError;
  if (setup->openError) platform::Api().OpenEventA = OpenEventThatFails;
  if (setup->createError) platform::Api().CreateEventA = CreateEventThatFails;
  std::string name = EnvironmentValue(kChildEventVariable);
  std::string message = setup->message;
  g_childMessage = &message;
  AddExitStep(WriteChildMarker);

  EnsureSingleInstance(name, setup->showMessage, message, setup->style);
}

constexpr DWORD kChildTimeoutMs = 60000;

// Where the child's exit step writes, in the temp folder.
std::string MarkerPath(const char* caseName) {
  char tempFolder[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, tempFolder);
  return std::string(tempFolder) + "qf_guard_" + caseName + ".txt";
}

std::vector<std::pair<std::string, std::string>> GuardChildEnvironment(const ChildSetup& setup,
                                                                       const std::string& eventName,
                                                                       const std::string& marker) {
  return {{kChildCaseVariable, setup.caseName}, {kChildEventVariable, eventName}, {kChildMarkerVariable, marker}};
}

struct EndingCase {
  const ChildSetup& setup;
  const char* expectedText;  // nullptr: no box at all
  bool refusing;             // the event refuses every other process: an empty DACL
};

// The running copy's event, made the way the case says.
platform::UniqueKernelHandle RunningCopysEvent(const std::string& name, bool refusing) {
  if (!refusing) return platform::UniqueKernelHandle(CreateEventA(nullptr, FALSE, FALSE, name.c_str()));
  // An empty DACL grants nothing to anybody, as an event made by an elevated
  // copy grants nothing to one without its rights.
  SECURITY_DESCRIPTOR descriptor{};
  ACL acl{};
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !InitializeAcl(&acl, sizeof(acl), ACL_REVISION) || !SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE)) {
    return platform::UniqueKernelHandle();
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
  return platform::UniqueKernelHandle(CreateEventA(&attributes, FALSE, FALSE, name.c_str()));
}

void ExpectTheSecondCopyEnds(const EndingCase& c) {
  const std::string eventName = UniqueEventName(c.setup.caseName);
  const platform::UniqueKernelHandle runningCopy = RunningCopysEvent(eventName, c.refusing);
  ASSERT_TRUE(runningCopy);
  if (c.refusing) {
    // What the child will meet, seen here first: the event exists and refuses.
    SetLastError(0);
    const platform::UniqueKernelHandle opened(OpenEventA(EVENT_ALL_ACCESS, FALSE, eventName.c_str()));
    ASSERT_FALSE(opened) << "the event's DACL did not refuse";
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  const std::string marker = MarkerPath(c.setup.caseName);
  DeleteFileA(marker.c_str());

  const test_support::ChildProcess child(kGuardRole, GuardChildEnvironment(c.setup, eventName, marker));
  ASSERT_TRUE(child.Started());
  HWND box = test_support::WaitForBoxOrEnd(child, kChildTimeoutMs);
  if (c.expectedText == nullptr) {
    EXPECT_EQ(box, nullptr) << "a box although none was asked for";
  } else {
    ASSERT_NE(box, nullptr) << "ended without the box";
    const test_support::BoxLook look = test_support::LookOf(box);
    EXPECT_EQ(look.caption, kRunningMessageCaption);
    EXPECT_EQ(look.text, c.expectedText);
    const bool systemModal = (c.setup.style & MB_SYSTEMMODAL) != 0;
    EXPECT_EQ(look.topmost, systemModal);
    // Task-modal without an owner: the child's other windows are disabled.
    const auto probes = test_support::WindowsOfProcess(child.Pid(), kProbeClass);
    EXPECT_EQ(probes.size(), 1u);
    if (probes.size() == 1) {
      EXPECT_EQ(IsWindowEnabled(probes.front()) != FALSE, systemModal);
    }
    EXPECT_TRUE(child.Running());
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  DWORD exitCode = 12345;
  ASSERT_TRUE(child.Ended(&exitCode, kChildTimeoutMs));
  EXPECT_EQ(exitCode, 0u);
  // The marker exists only when the end ran the exit steps.
  ASSERT_NE(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "did not end through EndProgram";
  EXPECT_EQ(ReadWholeFile(marker), c.expectedText ? c.expectedText : c.setup.message);
  DeleteFileA(marker.c_str());
}

TEST(SingleInstanceGuard, SecondCopyEndsThroughEndProgramWithExitCodeZero) {
  const EndingCase cases[] = {
      {kChildSetups[0], nullptr, false},
      // Both copies missed each other's event; creating it tells the later one.
      {kChildSetups[1], "对不起,该进程已打开!", false},
      {kChildSetups[2], "另一条消息", false},
      {kChildSetups[3], kProgramMessage, true},
  };
  // Every row runs, whatever an earlier one found.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup.caseName);
    ExpectTheSecondCopyEnds(c);
  }
}

TEST(SingleInstanceGuard, ACreateFailureOtherThanARefusalLetsTheCopyRunOn) {
  // No event of the name, and creating it fails for another reason: this
  // copy counts as the only one and runs on, without an event.
  const ChildSetup& setup = kChildSetups[4];
  const std::string marker = MarkerPath(setup.caseName);
  DeleteFileA(marker.c_str());
  const test_support::ChildProcess child(kGuardRole,
                                         GuardChildEnvironment(setup, UniqueEventName(setup.caseName), marker));
  ASSERT_TRUE(child.Started());
  HWND box = test_support::WaitForBoxOrEnd(child, kChildTimeoutMs);
  EXPECT_EQ(box, nullptr) << "the copy was told that another one runs";
  if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
  DWORD exitCode = 12345;
  ASSERT_TRUE(child.Ended(&exitCode, kChildTimeoutMs));
  EXPECT_EQ(exitCode, test_support::kChildRoleReturned) << "the guard did not return";
  EXPECT_EQ(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "the guard ended the program";
  DeleteFileA(marker.c_str());
}

// ---------------------------------------------------------------- finding the running copy

struct ExeNameCase {
  std::string name;
  bool caseSensitive;
  bool findsThisProcess;
};

TEST(FindProcessByExeName, FoldsAsciiCaseOnlyWhenAsked) {
  const std::string own = FileNameOf(OwnExePath());
  ASSERT_NE(AsciiUpper(own), own);
  const ExeNameCase cases[] = {
      {own, false, true},
      {AsciiUpper(own), false, true},
      {own, true, true},
      {AsciiUpper(own), true, false},
      {own.substr(1), false, false},  // whole names only
      {"", false, false},
  };
  for (const auto& c : cases) {
    const DWORD found = FindProcessByExeName(c.name, c.caseSensitive);
    if (c.findsThisProcess) {
      EXPECT_EQ(found, GetCurrentProcessId()) << c.name << " case-sensitive " << c.caseSensitive;
    } else {
      // Another process may match ("" matches a process whose name Wine
      // leaves empty); what matters is that this one does not.
      EXPECT_NE(found, GetCurrentProcessId()) << c.name << " case-sensitive " << c.caseSensitive;
    }
  }
}

TEST(FindProcessByExeName, LeavesGbkTrailBytesAlone) {
  // 癆 is B0 41 and 癮 is B0 61: their trail bytes are 'A' and 'a'.
  char tempFolder[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, tempFolder);
  const std::string fileName = "癆qf_probe.exe";
  const std::string copy = std::string(tempFolder) + fileName;
  ASSERT_TRUE(CopyFileA(OwnExePath().c_str(), copy.c_str(), FALSE));
  std::string commandLine = "\"" + copy + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessA(copy.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                             &startup, &info));
  CloseHandle(info.hThread);

  EXPECT_EQ(FindProcessByExeName("癆QF_PROBE.EXE"), info.dwProcessId);
  EXPECT_EQ(FindProcessByExeName(fileName, true), info.dwProcessId);
  EXPECT_EQ(FindProcessByExeName("癮qf_probe.exe"), 0u);

  TerminateProcess(info.hProcess, 0);
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hProcess);
  DeleteFileA(copy.c_str());
}

TEST(FindProcessWindow, HiddenWindowsGiveNoneAfterTheTimeOutWhileMessagesAreProcessed) {
  ProbeWindow hidden(false);
  ASSERT_NE(hidden.get(), nullptr);
  for (bool visibleOnly : {false, true}) {
    SCOPED_TRACE(visibleOnly ? "visible only" : "any window");
    if (!PostMessageA(hidden.get(), kProbeMessage, 0, 0)) {
      ADD_FAILURE() << "the probe message could not be posted";
      continue;
    }
    const LONG_PTR seenBefore = hidden.ProbeMessagesSeen();
    const DWORD start = GetTickCount();
    EXPECT_EQ(FindProcessWindow(GetCurrentProcessId(), "", "", 100, visibleOnly), nullptr);
    EXPECT_GE(GetTickCount() - start, 100u) << "gave up before its time-out";
    if (!visibleOnly) {
      EXPECT_EQ(hidden.ProbeMessagesSeen(), seenBefore + 1) << "pending message not processed";
    }
    MSG drain;
    while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&drain);
  }
}

TEST(FindProcessWindow, KeepsAQuitRequestForTheLoopThatOwnsIt) {
  PostQuitMessage(7);
  EXPECT_EQ(FindProcessWindow(GetCurrentProcessId(), "", "", 50), nullptr);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

struct FilterCase {
  const char* title;
  const char* className;
  int32_t timeoutMs;
  bool finds;
};

TEST(FindProcessWindow, FiltersAreCaseSensitiveSubstringsOfTheFirstVisibleWindow) {
  ProbeWindow hidden(false);
  ProbeWindow visible(true);
  ASSERT_NE(visible.get(), nullptr);
  const FilterCase cases[] = {
      {"", "", -1, true},  // no time-out passed: found, not a year later
      {"Probe", "", 10000, true},
      {"窗口", "", 10000, true},
      {"", "GuardProbe", 10000, true},
      {"Probe", "GuardProbe", 10000, true},
      {"probe", "", 10000, false},
      {"Probe", "Other", 10000, false},
      {"Elsewhere", "", 10000, false},
  };
  for (const auto& c : cases) {
    HWND found = FindProcessWindow(GetCurrentProcessId(), c.title, c.className, c.timeoutMs);
    EXPECT_EQ(found, c.finds ? visible.get() : nullptr) << "title '" << c.title << "' class '" << c.className << "'";
  }
  EXPECT_EQ(FindProcessWindow(0xFFFFFFFCu, "", "", 100), nullptr) << "no process of that id";
}

TEST(FindRunningCopyWindow, FindsTheVisibleWindowOfTheProcessByExeName) {
  const std::string ownName = AsciiUpper(FileNameOf(OwnExePath()));
  {
    ProbeWindow hidden(false);
    EXPECT_EQ(FindRunningCopyWindow(ownName), nullptr);
  }
  ProbeWindow visible(true);
  // The guard's search gives up after 100 ms of walking the z-order from the
  // top. The desktop of a long test run holds hundreds of topmost windows
  // (Wine's explorer keeps a tooltip for every tray icon ever added), so the
  // probe goes to the very top, where a freshly activated window would be.
  SetWindowPos(visible.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(FindRunningCopyWindow(ownName), visible.get());
  EXPECT_EQ(FindRunningCopyWindow("no such program.exe"), nullptr);
}

bool Above(HWND upper, HWND lower) {
  for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    if (w == upper) return true;
  }
  return false;
}

TEST(RaiseWindow, PutsTheWindowOnTopOfTheZOrder) {
  ProbeWindow first(true);
  ProbeWindow second(true);
  for (bool activate : {true, false}) {
    HWND lower = Above(first.get(), second.get()) ? second.get() : first.get();
    HWND upper = lower == first.get() ? second.get() : first.get();
    EXPECT_TRUE(RaiseWindow(lower, activate));
    EXPECT_TRUE(Above(lower, upper)) << "activate " << activate;
  }
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  EXPECT_FALSE(RaiseWindow(gone));
}

}  // namespace
