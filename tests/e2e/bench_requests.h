// What a test asks of the test bench that the driver cannot do from the
// Windows side: a small volume mounted on a folder (on Windows, a small
// drive), a watch over a folder that kills the program under test at the
// k-th file-system event there, as a crash, End task or a power cut would,
// and a symbolic link made and looked at (Wine's CreateSymbolicLinkW
// answers TRUE and makes nothing, and no Windows call of Wine's tells a
// link from its target; on Windows, mklink would do). The bench answers through files in the folder QF_BENCH_REQUESTS
// names (tools/testbench-lib/volumes.sh); where nothing answers, as on a
// Windows machine without the bench, a test that needs it is skipped.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace e2e {

// Whether a bench serves requests for this test.
bool BenchAnswers();

// Sends one request and waits for its answer; true for "ok", with the rest
// of the answer (or the reason of a "failed") in *reply.
bool AskBench(const std::string& request, std::string* reply);

// A volume of the size ("512k") on the folder, until the object goes; the
// folder's earlier content is hidden under it meanwhile.
class SmallVolume {
 public:
  SmallVolume(const std::string& folder, const std::string& size);
  ~SmallVolume();
  SmallVolume(const SmallVolume&) = delete;
  SmallVolume& operator=(const SmallVolume&) = delete;
  bool Mounted() const { return m_mounted; }
  const std::string& Why() const { return m_why; }

 private:
  std::string m_folder;
  bool m_mounted = false;
  std::string m_why;
};

// The bytes free for this program on the folder's volume.
ULONGLONG FreeBytes(const std::string& folder);

// Fills the folder's volume to its last byte with the file; false when
// something else than a full disk stopped it.
bool FillVolume(const std::string& file);

// Takes the bytes off the end of the file, which frees them on its volume.
bool ShortenFile(const std::string& file, DWORD bytes);

// Another program's writes to the volume, on a thread of its own, from
// construction to destruction: it takes whatever room comes free at once.
class VolumeWriter {
 public:
  explicit VolumeWriter(const std::string& file);
  ~VolumeWriter();
  VolumeWriter(const VolumeWriter&) = delete;
  VolumeWriter& operator=(const VolumeWriter&) = delete;
  // Writes it tried, and bytes it got onto the volume.
  long Attempts() const { return m_attempts.load(); }
  long BytesTaken() const { return m_taken.load(); }

 private:
  static DWORD WINAPI Run(LPVOID self);
  HANDLE m_file;
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_attempts{0};
  std::atomic<long> m_taken{0};
  HANDLE m_thread = nullptr;
};

// Counts the file-system events in a folder from now on and kills the
// bench's running copies of the exe at the k-th (0: never), until
// Finish or the object goes.
class FolderWatch {
 public:
  FolderWatch(const std::string& folder, int killAt, const std::string& exeName);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  bool Standing() const { return m_standing; }
  const std::string& Why() const { return m_why; }
  // Ends the watch; false when the bench did not answer it.
  bool Finish();
  int Events() const { return m_events; }
  // The event at which the kill came; 0 when it did not.
  int KilledAt() const { return m_killedAt; }

 private:
  bool m_standing = false;
  std::string m_why;
  int m_events = 0;
  int m_killedAt = 0;
};

// A symbolic link at the path to the target, which need not exist, as a
// user's mklink (or ln -s) makes it; false with the reason.
bool MakeSymbolicLink(const std::string& link, const std::string& target, std::string* why);

// What stands at the path, a link not followed, as the bench sees it:
// "symlink <its target>", "file <its hard links>", "directory" or
// "missing"; the reason when the bench did not answer.
std::string WhatStandsAt(const std::string& path);

}  // namespace e2e
