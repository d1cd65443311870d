// Processor time of another process, on Windows and under Wine.
#include "tests/e2e/process_cpu.h"

#include <cctype>
#include <cstdlib>

#include "tests/e2e/driver.h"

namespace e2e {

namespace {

// The Linux kernel counts utime and stime in ticks of 1/100 s.
constexpr double kProcTickMs = 10.0;

// A path as Wine may show it on a command line: in quotes or not, with
// slashes from a shell, in any case.
std::string Normalised(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!path.empty() && path.front() == '"') path.erase(0, 1);
  if (!path.empty() && path.back() == '"') path.pop_back();
  return path;
}

double FileTimeMs(const FILETIME& t) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  return static_cast<double>(v.QuadPart) / 10000.0;
}

}  // namespace

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::string FindLinuxProcess(const std::function<bool(const std::string& folder)>& test) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA("Z:\\proc\\*", &found);
  if (find == INVALID_HANDLE_VALUE) return std::string();
  std::string result;
  do {
    if (!std::isdigit(static_cast<unsigned char>(found.cFileName[0]))) continue;
    const std::string folder = std::string("Z:\\proc\\") + found.cFileName;
    if (test(folder)) {
      result = folder;
      break;
    }
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return result;
}

std::string LinuxProcessFolder(const std::string& exe) {
  const std::string wanted = Normalised(exe);
  const std::string tail = "\\" + wanted;
  return FindLinuxProcess([&](const std::string& folder) {
    const std::string commandLine = ReadFileBytes(folder + "\\cmdline");
    const std::string first = Normalised(commandLine.substr(0, commandLine.find('\0')));
    return first == wanted ||
           (first.size() > tail.size() && first.compare(first.size() - tail.size(), tail.size(), tail) == 0);
  });
}

double LinuxProcessCpuMs(const std::string& folder) {
  // Fields 14 and 15 of /proc/<pid>/stat, counted from the name in
  // parentheses, which may hold spaces; after it come the state letter and
  // ten other numbers.
  const std::string stat = ReadFileBytes(folder + "\\stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 3 >= stat.size()) return -1;
  const char* p = stat.c_str() + close + 3;
  double fields[12] = {};
  for (double& field : fields) field = std::strtod(p, const_cast<char**>(&p));
  return (fields[10] + fields[11]) * kProcTickMs;
}

double CpuTimeMs(DWORD pid, const std::string& exe) {
  if (UnderWine()) {
    const std::string folder = LinuxProcessFolder(exe);
    return folder.empty() ? -1 : LinuxProcessCpuMs(folder);
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return -1;
  FILETIME created, exited, kernel, user;
  const BOOL ok = GetProcessTimes(process, &created, &exited, &kernel, &user);
  CloseHandle(process);
  return ok ? FileTimeMs(kernel) + FileTimeMs(user) : -1;
}

}  // namespace e2e
