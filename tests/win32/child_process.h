// Parts of a test that end their process (EndProgram, ExitProcess) run in a
// child copy of this test exe: the parent starts it with --qf-child=<role>,
// watches it from outside and reads its exit code. A role is a plain function
// registered under its name; it is no test of its own, so it shows up in no
// test listing.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace test_support {

using ChildRole = void (*)();

// Registers a role; returns true so that it can initialise a static.
bool RegisterChildRole(const char* name, ChildRole role);

// Defines and registers a role: QF_CHILD_ROLE(GuardEnds) { ... }
#define QF_CHILD_ROLE(name)                                                                          \
  void ChildRole_##name();                                                                           \
  const bool kChildRoleRegistered_##name = test_support::RegisterChildRole(#name, ChildRole_##name); \
  void ChildRole_##name()

// Called by the test exe's main before GoogleTest: when the command line names
// a role, runs it and ends the process (exit code kChildRoleReturned when the
// role returned, kChildRoleUnknown for an unknown name). Returns when this is
// no child.
void RunChildRoleIfAsked(int argc, char** argv);
constexpr UINT kChildRoleReturned = 97;
constexpr UINT kChildRoleUnknown = 98;

// The environment variable's value; empty when it is not set.
std::string EnvironmentValue(const char* name);
// This test exe's full path.
std::string OwnExePath();

// A child copy of this exe running one role, with environment variables set
// for it. The destructor ends a child still running.
class ChildProcess {
 public:
  ChildProcess(const char* role, const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_process != nullptr; }
  DWORD Pid() const { return m_pid; }
  bool Running() const;
  // Waits for the end; true with the exit code when it ended in time.
  bool Ended(DWORD* exitCode, DWORD timeoutMs) const;

 private:
  HANDLE m_process = nullptr;
  DWORD m_pid = 0;
};

}  // namespace test_support
