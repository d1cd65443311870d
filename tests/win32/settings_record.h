// Settings records for the Win32 tests, built by field name from what a
// load leaves on the screen the test runs on (AutoStart 0, the screen's
// default distances, Sensitivity 5), and compared field by field:
//
//   m_record = test_support::Record().AutoStart(1).XTriggerDistance(300);
//   EXPECT_TRUE(test_support::SameSettings(m_record, test_support::Record()));
//
// A new field of SettingsRecord is one line in each of three places below:
// its row in kRecordFields, its default and its setter. The size check stops
// the build until its row is there, rather than leaving it 0 in every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings/settings.h"
#include "tests/common/screen.h"

namespace test_support {

struct RecordField {
  const char* name;
  int32_t SettingsRecord::*member;
};

// Every field of the record, in its order.
inline constexpr RecordField kRecordFields[] = {
    {"AutoStart", &SettingsRecord::AutoStart},
    {"XTriggerDistance", &SettingsRecord::XTriggerDistance},
    {"YTriggerDistance", &SettingsRecord::YTriggerDistance},
    {"Sensitivity", &SettingsRecord::Sensitivity},
};
static_assert(sizeof(SettingsRecord) == sizeof(kRecordFields) / sizeof(kRecordFields[0]) * sizeof(int32_t),
              "a new field of SettingsRecord: its row in kRecordFields, its default and its setter");

class Record {
 public:
  Record() {
    m_record.AutoStart = 0;
    m_record.XTriggerDistance = DefaultXTrigger();
    m_record.YTriggerDistance = DefaultYTrigger();
    m_record.Sensitivity = 5;
  }
  // A record whose every field holds `value`: what a load must replace.
  static Record Every(int32_t value) {
    Record record;
    for (const RecordField& field : kRecordFields) record.m_record.*field.member = value;
    return record;
  }

  Record& AutoStart(int32_t value) { return Set(&SettingsRecord::AutoStart, value); }
  Record& XTriggerDistance(int32_t value) { return Set(&SettingsRecord::XTriggerDistance, value); }
  Record& YTriggerDistance(int32_t value) { return Set(&SettingsRecord::YTriggerDistance, value); }
  Record& Sensitivity(int32_t value) { return Set(&SettingsRecord::Sensitivity, value); }

  // Implicit, so that a Record goes wherever a SettingsRecord does.
  operator SettingsRecord() const { return m_record; }

 private:
  Record& Set(int32_t SettingsRecord::*member, int32_t value) {
    m_record.*member = value;
    return *this;
  }

  SettingsRecord m_record{};
};

// Success when every field is the expected one; a failure names each field
// that differs with both values.
inline ::testing::AssertionResult SameSettings(const SettingsRecord& actual, const SettingsRecord& expected) {
  std::string differences;
  for (const RecordField& field : kRecordFields) {
    const int32_t a = actual.*field.member;
    const int32_t e = expected.*field.member;
    if (a == e) continue;
    differences += (differences.empty() ? "" : ", ") + std::string(field.name) + " " + std::to_string(a) + " where " +
                   std::to_string(e) + " was expected";
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences;
}

}  // namespace test_support
