// Small owners for Win32 handles: one template built from a policy (what is
// empty, how to close), copies deleted, moves empty the source. Never wrap a
// shared handle (LoadIcon, LoadCursor, LR_SHARED): those must not be destroyed.
#pragma once

#include <windows.h>

#include <utility>

namespace platform {

// Ties Win32 resources to C++ scopes, in two ways. UniqueHandle can hand its handle on by a move,
// and its destructor and move assignment both close through reset, which asks the policy what is
// empty and how to close. The scope classes after it pair an acquiring call in the constructor
// with its counterpart in the destructor, and can be neither copied nor moved. Locals are
// destroyed in reverse order of declaration, so that order decides which resource goes first.
template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Type handle) noexcept : m_handle(handle) {}
  ~UniqueHandle() { reset(); }

  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
  // The source is emptied before this owner takes the handle, so two owners never hold the same
  // one; whatever this one held is closed.
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Type get() const noexcept { return m_handle; }
  // Compares with the policy's empty value rather than null: a UniqueFile holding
  // INVALID_HANDLE_VALUE is false although that value is not zero.
  explicit operator bool() const noexcept { return m_handle != Traits::Invalid(); }

  // Gives the handle up without closing it; closing becomes the caller's duty.
  Type release() noexcept { return std::exchange(m_handle, Traits::Invalid()); }

  // Stores the new handle before closing the old. Passing the handle already held would close it
  // and leave it stored, to be closed again later.
  void reset(Type handle = Traits::Invalid()) noexcept {
    const Type old = std::exchange(m_handle, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  Type m_handle = Traits::Invalid();
};

struct KernelHandleTraits {  // CreateThread, CreateEvent, snapshots: NULL when empty
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFile: INVALID_HANDLE_VALUE when empty
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
// A search handle is empty as a file handle is, but has to be closed with FindClose, not
// CloseHandle.
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::FindClose(h); }
};
struct IconTraits {
  using Type = HICON;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::DestroyIcon(h); }
};
struct MenuTraits {
  using Type = HMENU;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::DestroyMenu(h); }
};
// DeleteObject fails on a bitmap still selected into a DC, so the DC must go, or have another
// bitmap selected, before the owner closes it.
struct GdiObjectTraits {
  using Type = HGDIOBJ;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::DeleteObject(h); }
};
struct MemoryDcTraits {  // CreateCompatibleDC; a DC of a window goes back with ReleaseDC (WindowDC)
  using Type = HDC;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::DeleteDC(h); }
};
struct RegKeyTraits {
  using Type = HKEY;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::RegCloseKey(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueMemoryDC = UniqueHandle<MemoryDcTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;

// GetDC / ReleaseDC for one window.
class WindowDC {
 public:
  // A null window gives the DC of the whole screen, not an empty WindowDC, so callers must check
  // the window first.
  explicit WindowDC(HWND window) noexcept : m_window(window), m_dc(::GetDC(window)) {}
  ~WindowDC() {
    if (m_dc) ::ReleaseDC(m_window, m_dc);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;

  HDC get() const noexcept { return m_dc; }
  explicit operator bool() const noexcept { return m_dc != nullptr; }

 private:
  HWND m_window;
  HDC m_dc;
};

// BeginPaint / EndPaint inside WM_PAINT.
class PaintScope {
 public:
  // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
  explicit PaintScope(HWND window) noexcept : m_window(window) { m_dc = ::BeginPaint(window, &m_paint); }
  ~PaintScope() { ::EndPaint(m_window, &m_paint); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  HDC dc() const noexcept { return m_dc; }
  // Refers into this object, so it must not be used after the scope ends.
  const RECT& area() const noexcept { return m_paint.rcPaint; }

 private:
  HWND m_window;
  PAINTSTRUCT m_paint{};
  HDC m_dc = nullptr;
};

// SelectObject, restored on scope exit.
class SelectScope {
 public:
  // The object must outlive this scope, which keeps it selected until the destructor. A null
  // result means the selection failed and there is nothing to restore.
  SelectScope(HDC dc, HGDIOBJ object) noexcept : m_dc(dc), m_previous(::SelectObject(dc, object)) {}
  ~SelectScope() {
    if (m_previous) ::SelectObject(m_dc, m_previous);
  }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

// AcquireSRWLockExclusive / ReleaseSRWLockExclusive.
class ExclusiveLock {
 public:
  // SRW locks are not recursive: taking the same one twice on one thread deadlocks.
  explicit ExclusiveLock(SRWLOCK& lock) noexcept : m_lock(lock) { ::AcquireSRWLockExclusive(&m_lock); }
  ~ExclusiveLock() { ::ReleaseSRWLockExclusive(&m_lock); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK& m_lock;
};

}  // namespace platform
