// The Win32 test exe: GoogleTest, unless the command line asks this copy to
// run a child role for a test of its parent.
#include <gtest/gtest.h>

#include "tests/win32/child_process.h"

int main(int argc, char** argv) {
  test_support::RunChildRoleIfAsked(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
