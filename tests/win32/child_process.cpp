// Child roles of the Win32 test exe, and starting a child that runs one.
#include "tests/win32/child_process.h"

#include <cstring>
#include <map>

namespace test_support {
namespace {

// Parent and child meet through the command line, the environment and the exit code. The roles'
// static initialisers fill the map before main; the constructor starts this exe again with the
// option and a role name, and in that copy RunChildRoleIfAsked looks the name up and ends the
// process.
constexpr const char* kRoleOption = "--qf-child=";

// A local static is built at its first use, so a role registered while another source file
// initialises its statics finds the map ready, whatever the order of the files.
std::map<std::string, ChildRole>& Roles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

}  // namespace

bool RegisterChildRole(const char* name, ChildRole role) {
  Roles()[name] = role;
  return true;
}

void RunChildRoleIfAsked(int argc, char** argv) {
  const size_t optionLength = std::strlen(kRoleOption);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kRoleOption, optionLength) != 0) continue;
    const auto role = Roles().find(argv[i] + optionLength);
    if (role == Roles().end()) ExitProcess(kChildRoleUnknown);
    role->second();
    ExitProcess(kChildRoleReturned);
  }
}

std::string EnvironmentValue(const char* name) {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  // For a value that does not fit, the call returns the size it needs, terminator included: 1023
  // characters still fit, 1024 give 1025 and so an empty string.
  return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

std::string OwnExePath() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

ChildProcess::ChildProcess(const char* role, const std::vector<std::pair<std::string, std::string>>& environment) {
  // The child inherits this process's environment as it is at the start.
  for (const auto& [name, value] : environment) SetEnvironmentVariableA(name.c_str(), value.c_str());
  const std::string exe = OwnExePath();
  std::string commandLine = "\"" + exe + "\" " + kRoleOption + role;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_pid = info.dwProcessId;
  }
  // Null deletes the variable, so a child started later does not inherit it.
  for (const auto& entry : environment) SetEnvironmentVariableA(entry.first.c_str(), nullptr);
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    TerminateProcess(m_process, 99);
    WaitForSingleObject(m_process, 10000);
  }
  if (m_process) CloseHandle(m_process);
}

// A process handle is signalled once the process has ended, so a wait of 0 ms that times out means
// it still runs.
bool ChildProcess::Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

bool ChildProcess::Ended(DWORD* exitCode, DWORD timeoutMs) const {
  if (!m_process || WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(m_process, exitCode);
  return true;
}

}  // namespace test_support
