// The running test's folder name; apart from driver.cpp, which the benchmark
// links without GoogleTest.
#include <gtest/gtest.h>

#include "tests/e2e/driver.h"

namespace e2e {

std::string TestFolderName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

}  // namespace e2e
