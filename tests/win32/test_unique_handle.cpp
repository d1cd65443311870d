// The handle owners release exactly once, and a move leaves one owner.
#include <gtest/gtest.h>

#include "platform/unique_handle.h"
#include "tests/win32/tray_support.h"

namespace {

HICON MakeIcon() {
  // One bit per pixel makes a row of 32 pixels 4 bytes, so each mask takes 32 * 4 = 128 bytes. AND
  // bits all 1 with XOR bits all 0 give a fully transparent icon.
  BYTE andBits[32 * 4];
  BYTE xorBits[32 * 4];
  FillMemory(andBits, sizeof(andBits), 0xFF);
  ZeroMemory(xorBits, sizeof(xorBits));
  return CreateIcon(GetModuleHandleA(nullptr), 32, 32, 1, 1, andBits, xorBits);
}

using tray_test::IconAlive;

TEST(UniqueHandle, DestroysOnScopeExitAndMoveKeepsOneOwner) {
  HICON raw = MakeIcon();
  ASSERT_TRUE(IconAlive(raw));
  {
    platform::UniqueIcon first(raw);
    platform::UniqueIcon second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    platform::UniqueIcon third;
    third = std::move(second);
    // Checked inside the scope, since a move that destroyed the handle early would otherwise look
    // the same as the release at its end.
    EXPECT_TRUE(IconAlive(raw));
  }
  EXPECT_FALSE(IconAlive(raw));
}

TEST(UniqueHandle, ResetDestroysTheOldAndReleaseGivesUpOwnership) {
  HICON a = MakeIcon();
  HICON b = MakeIcon();
  platform::UniqueIcon owner(a);
  owner.reset(b);
  EXPECT_FALSE(IconAlive(a));
  EXPECT_TRUE(IconAlive(b));
  EXPECT_EQ(owner.release(), b);
  EXPECT_FALSE(owner);
  EXPECT_TRUE(IconAlive(b));
  // After release() no owner destroys b, so the test must.
  DestroyIcon(b);
}

TEST(UniqueHandle, GdiObjectAndMemoryDcAreDeleted) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  { platform::UniqueGdiObject owner(brush); }
  // GetObjectType returns 0 for a handle that is no longer a valid GDI object.
  EXPECT_EQ(GetObjectType(brush), 0u);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  { platform::UniqueMemoryDC owner(dc); }
  EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST(UniqueHandle, ExclusiveLockHoldsTheLockForItsScope) {
  SRWLOCK lock = SRWLOCK_INIT;
  {
    const platform::ExclusiveLock held(lock);
    // An SRW lock is not recursive, so the try fails even on the thread that holds it, where a
    // plain acquire would deadlock.
    EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
  }
  ASSERT_TRUE(TryAcquireSRWLockExclusive(&lock)) << "still held after its scope";
  ReleaseSRWLockExclusive(&lock);
}

}  // namespace
