// The driver's side of the bench's requests: plain files in a folder.
#include "tests/e2e/bench_requests.h"

#include <string>

namespace e2e {

namespace {

// Talks to the bench through fixed names in one folder: a request is written as request.new and
// renamed to request, then the file answer is awaited, read and deleted. SmallVolume, FolderWatch
// and the link calls all go through AskBench, while the disk-filling helpers call Win32 directly.
// Since the names are shared, one request must be answered before the next is sent. SmallVolume
// and FolderWatch undo in their destructors what their constructors asked for, but only if the
// bench had said "ok".
constexpr DWORD kAnswerTimeoutMs = 60000;

std::string RequestFolder() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("QF_BENCH_REQUESTS", folder, sizeof(folder));
  // An unset variable gives 0, and a value that does not fit gives the size needed, which is at
  // least the buffer's; both count as no bench.
  return length > 0 && length < sizeof(folder) ? std::string(folder) : std::string();
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

bool BenchAnswers() { return !RequestFolder().empty(); }

bool AskBench(const std::string& request, std::string* reply) {
  const std::string folder = RequestFolder();
  if (folder.empty()) {
    *reply = "no test bench serves requests here (QF_BENCH_REQUESTS is not set)";
    return false;
  }
  const std::string written = folder + "\\request.new";
  const std::string answer = folder + "\\answer";
  // An answer left by an earlier request that timed out would otherwise end the wait below at
  // once.
  DeleteFileA(answer.c_str());
  // Renamed into place, so the bench never reads half a request.
  if (!WriteFileBytes(written, request + "\n") ||
      !MoveFileExA(written.c_str(), (folder + "\\request").c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *reply = "the request could not be written into " + folder;
    return false;
  }
  if (!WaitFor([&] { return FileExists(answer); }, kAnswerTimeoutMs)) {
    *reply = "the bench did not answer: " + request;
    return false;
  }
  const std::string text = WithoutLineEnd(ReadFileBytes(answer));
  DeleteFileA(answer.c_str());
  // "ok 12 3" replies "12 3" and a bare "ok" an empty text; "failed no room" replies "no room",
  // and anything else is handed on whole.
  if (text.compare(0, 2, "ok") == 0) {
    *reply = text.size() > 3 ? text.substr(3) : std::string();
    return true;
  }
  *reply = text.compare(0, 7, "failed ") == 0 ? text.substr(7) : text;
  return false;
}

SmallVolume::SmallVolume(const std::string& folder, const std::string& size) : m_folder(folder) {
  m_mounted = AskBench("mount\n" + folder + "\n" + size, &m_why);
}

SmallVolume::~SmallVolume() {
  std::string reply;
  if (m_mounted) AskBench("unmount\n" + m_folder, &reply);
}

ULONGLONG FreeBytes(const std::string& folder) {
  ULARGE_INTEGER available{};
  // On failure the largest value comes back, so an unreadable volume does not look like a full
  // one.
  if (!GetDiskFreeSpaceExA((folder + "\\").c_str(), &available, nullptr, nullptr)) return ~0ull;
  return available.QuadPart;
}

namespace {

// Writes pieces of the size until one does not go in whole; false when the
// disk did not say it was full.
bool WriteUntilFull(HANDLE file, DWORD piece) {
  const std::string bytes(piece, 'f');
  for (;;) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) {
      const DWORD error = GetLastError();
      return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    }
    // A write that succeeds but falls short also means the disk is full.
    if (written < piece) return true;
  }
}

}  // namespace

bool FillVolume(const std::string& path) {
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool full = true;
  // Each smaller piece fills what the larger one could not: after 65536 fails up to 65535 bytes
  // may remain, after 4096 up to 4095. The call stands left of && so that it runs even when an
  // earlier size returned false.
  for (const DWORD piece : {65536u, 4096u, 1u}) full = WriteUntilFull(file, piece) && full;
  CloseHandle(file);
  return full;
}

bool ShortenFile(const std::string& path, DWORD bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool shortened = GetFileSizeEx(file, &size) && size.QuadPart >= bytes;
  if (shortened) {
    LARGE_INTEGER end{};
    end.QuadPart = size.QuadPart - bytes;
    // SetEndOfFile cuts at the file pointer, so the pointer moves first: 10000 bytes shortened by
    // 4096 end at 5904.
    shortened = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  }
  CloseHandle(file);
  return shortened;
}

VolumeWriter::VolumeWriter(const std::string& path)
    : m_file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr)) {
  // Started in the body, when the members Run uses are initialised; without a file there is no
  // thread and both counts stay 0.
  if (m_file != INVALID_HANDLE_VALUE) m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

VolumeWriter::~VolumeWriter() {
  m_stop = true;
  if (m_thread) {
    // Run uses this object and m_file until it returns, so the file is closed only after the wait.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

DWORD WINAPI VolumeWriter::Run(LPVOID self) {
  auto* writer = static_cast<VolumeWriter*>(self);
  const std::string bytes(4096, 'w');
  while (!writer->m_stop) {
    // One byte is tried only when the 4096 were refused; a success goes back to the large piece.
    for (const DWORD piece : {4096u, 1u}) {
      DWORD written = 0;
      ++writer->m_attempts;
      if (WriteFile(writer->m_file, bytes.data(), piece, &written, nullptr) && written > 0) {
        writer->m_taken += static_cast<long>(written);
        break;
      }
    }
    SwitchToThread();
  }
  return 0;
}

FolderWatch::FolderWatch(const std::string& folder, int killAt, const std::string& exeName) {
  m_standing = AskBench("watch\n" + folder + "\n" + std::to_string(killAt) + "\n" + exeName, &m_why);
}

FolderWatch::~FolderWatch() {
  if (m_standing) Finish();
}

bool FolderWatch::Finish() {
  if (!m_standing) return false;
  // Cleared before asking, so that the destructor does not send a second "unwatch" after a failed
  // one.
  m_standing = false;
  std::string reply;
  if (!AskBench("unwatch", &reply)) {
    m_why = reply;
    return false;
  }
  // The reply is two numbers: "37 12" means 37 events and the kill at the 12th.
  const std::size_t space = reply.find(' ');
  if (space == std::string::npos) return false;
  m_events = std::stoi(reply.substr(0, space));
  m_killedAt = std::stoi(reply.substr(space + 1));
  return true;
}

bool MakeSymbolicLink(const std::string& link, const std::string& target, std::string* why) {
  return AskBench("symlink\n" + link + "\n" + target, why);
}

std::string WhatStandsAt(const std::string& path) {
  std::string reply;
  if (!AskBench("what\n" + path, &reply)) return "the bench did not say: " + reply;
  return reply;
}

}  // namespace e2e
