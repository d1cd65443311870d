// The copy a save builds beside the configuration file: its name, whether
// it holds what it must before it may replace the file, and when a full
// disk explains a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/config_copy.h"

namespace {

TEST(ConfigCopyPath, IsTheFilesPathWithItsLastLetterMadeATilde) {
  EXPECT_EQ(ConfigCopyPathFor("C:\\Apps\\Quillfinch.ini"), "C:\\Apps\\Quillfinch.in~");
  EXPECT_EQ(ConfigCopyPathFor("D:\\\xB9\xA4\xBE\xDF\\loc.ini"), "D:\\\xB9\xA4\xBE\xDF\\loc.in~");
  EXPECT_EQ(ConfigCopyPathFor("ini"), "in~");
  const std::string longest = "C:\\" + std::string(251, 'a') + ".ini";
  EXPECT_EQ(ConfigCopyPathFor(longest).size(), longest.size()) << "fits wherever the file's name fits";
}

const std::vector<WrittenKey> kWritten = {{"AutoStart", "1"}, {"XTriggerDistance", "150"}, {"YTriggerDistance", "108"}};

// A hand-edited file: a comment and a section of the user's own first, LF
// line ends, the program's section last.
const std::string kHandEdited =
    "; my settings\n"
    "[Mine]\n"
    "colour = blue\n"
    "\n"
    "[Setting]\n"
    "AutoStart=0\n"
    "YTriggerDistance=108\n"
    "XTriggerDistance=99\n";

// The same as Wine's profile writer leaves it after the three keys.
const std::string kAsWineWritesIt =
    "; my settings\r\n"
    "[Mine]\r\n"
    "colour=blue\r\n"
    "[Setting]\r\n"
    "AutoStart=1\r\n"
    "YTriggerDistance=108\r\n"
    "XTriggerDistance=150\r\n";

struct CopyCase {
  const char* what;
  std::string before;
  std::string copy;
  bool holds;
};

TEST(CopyHoldsTheSave, AllowsWhatTheProfileFunctionsChangeAndNothingLost) {
  // clang-format off
  const CopyCase cases[] = {
      {"as Wine writes it", kHandEdited, kAsWineWritesIt, true},
      // Windows changes the key lines alone.
      {"as Windows writes it",
       kHandEdited,
       "; my settings\n[Mine]\ncolour = blue\n\n[Setting]\nAutoStart=1\nYTriggerDistance=108\nXTriggerDistance=150\n",
       true},
      {"cut inside the last value, as a full disk leaves it",
       kHandEdited, kAsWineWritesIt.substr(0, kAsWineWritesIt.size() - 4), false},
      {"cut after a whole line", kHandEdited, "; my settings\r\n[Mine]\r\ncolour=blue\r\n", false},
      {"empty", kHandEdited, "", false},
      {"the user's section lost",
       kHandEdited, "; my settings\r\n[Setting]\r\nAutoStart=1\r\nYTriggerDistance=108\r\nXTriggerDistance=150\r\n", false},
      {"the comment lost",
       kHandEdited, "[Mine]\r\ncolour=blue\r\n[Setting]\r\nAutoStart=1\r\nYTriggerDistance=108\r\nXTriggerDistance=150\r\n",
       false},
      {"the old value kept", kHandEdited, "; my settings\n[Mine]\ncolour=blue\n[Setting]\nAutoStart=1\nYTriggerDistance=108\n"
       "XTriggerDistance=99\n", false},
      {"a line that was not there",
       kHandEdited, kAsWineWritesIt + "stray=1\r\n", false},
      {"lines out of their order",
       kHandEdited, "[Mine]\r\n; my settings\r\ncolour=blue\r\n[Setting]\r\nAutoStart=1\r\nYTriggerDistance=108\r\n"
       "XTriggerDistance=150\r\n", false},
      // The profile functions add what the section lacks.
      {"keys added to the section", "[Setting]\r\nAutoStart=0\r\n",
       "[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", true},
      {"the section added", "; only a comment\r\n",
       "; only a comment\r\n[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", true},
      {"a second section header added where one stood", "[Setting]\r\n",
       "[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n[Setting]\r\n", false},
      {"a key added twice", "[Setting]\r\n",
       "[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nXTriggerDistance=151\r\nYTriggerDistance=108\r\n", false},
      // Names of sections and keys in any case; blanks as Wine trims them.
      {"other letter case, blanks and bracket text",
       "[ setting ] mine\r\n  autostart = 0 \r\n\tytriggerdistance\t=\t7\r\nxTriggerDistance=5\r\n",
       "[setting]\r\nautostart=1\r\nytriggerdistance=108\r\nxTriggerDistance=150\r\n", true},
      // Only the first of two equal keys is the one the profile functions read and write.
      {"a second key of the same name kept",
       "[Setting]\r\nAutoStart=0\r\nAutoStart=7\r\nXTriggerDistance=1\r\nYTriggerDistance=2\r\n",
       "[Setting]\r\nAutoStart=1\r\nAutoStart=7\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", true},
      {"a second key of the same name lost",
       "[Setting]\r\nAutoStart=0\r\nAutoStart=7\r\nXTriggerDistance=1\r\nYTriggerDistance=2\r\n",
       "[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", false},
      // Keys of the same names in another section are not the program's.
      {"another section's key is no value of ours",
       "[Other]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n[Setting]\r\n",
       "[Other]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n[Setting]\r\n", false},
      {"a later section of the same name is not the one read",
       "[Setting]\r\n[Setting]\r\n",
       "[Setting]\r\n[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", false},
      // A commented-out key is a comment, kept as it was.
      {"a commented-out key kept", "[Setting]\r\n;AutoStart=1 turns it on\r\n",
       "[Setting]\r\n;AutoStart=1 turns it on\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", true},
      {"a commented-out key taken for the key", "[Setting]\r\n;AutoStart=1 turns it on\r\n",
       "[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", false},
      // A GBK trail byte 0x5D is no "]".
      {"a section name with a trail byte ]", "[\x81\x5D]\r\nk=v\r\n[Setting]\r\n",
       "[\x81\x5D]\r\nk=v\r\n[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", true},
      {"a trail byte ] that closes no section", "[Setting]\r\n[Other\x81]\r\nAutoStart=0\r\n",
       "[Setting]\r\n[Other\x81]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", true},
      {"a value changed elsewhere", "[Mine]\r\nk=v\r\n[Setting]\r\n",
       "[Mine]\r\nk=w\r\n[Setting]\r\nAutoStart=1\r\nXTriggerDistance=150\r\nYTriggerDistance=108\r\n", false},
  };
  // clang-format on
  for (const CopyCase& c : cases) EXPECT_EQ(CopyHoldsTheSave(c.before, c.copy, kWritten), c.holds) << c.what;
}

TEST(CopyHoldsTheSave, TheDefaultTextWithItsKeysFilledIn) {
  const std::string defaults =
      ";comment one\r\n\r\n[Setting]\r\n\r\nAutoStart=0\r\n;AutoStart=1 turns it on\r\n\r\nXTriggerDistance=\r\n"
      ";X\r\n\r\nYTriggerDistance=\r\n;Y";
  const std::string filled =
      ";comment one\r\n[Setting]\r\nAutoStart=1\r\n;AutoStart=1 turns it on\r\nXTriggerDistance=150\r\n;X\r\n"
      "YTriggerDistance=108\r\n;Y\r\n";
  EXPECT_TRUE(CopyHoldsTheSave(defaults, filled, kWritten));
  EXPECT_FALSE(CopyHoldsTheSave(defaults, filled.substr(0, filled.size() - 4), kWritten)) << "the last comment cut";
}

TEST(DiskFull, IsTheErrorOrTooLittleRoomForTheCopy) {
  EXPECT_TRUE(IsDiskFullError(112));  // ERROR_DISK_FULL
  EXPECT_TRUE(IsDiskFullError(39));   // ERROR_HANDLE_DISK_FULL
  EXPECT_FALSE(IsDiskFullError(0));
  EXPECT_FALSE(IsDiskFullError(5));
  EXPECT_FALSE(IsDiskFullError(32));

  // The copy holds the old file and three key lines of at most 31 bytes.
  EXPECT_TRUE(TooLittleSpaceFor(0, 0));
  EXPECT_TRUE(TooLittleSpaceFor(4096, 4055));
  EXPECT_TRUE(TooLittleSpaceFor(4055 + 92, 4055));
  EXPECT_FALSE(TooLittleSpaceFor(4055 + 93, 4055));
  EXPECT_FALSE(TooLittleSpaceFor(1ull << 40, 4055));
}

}  // namespace
