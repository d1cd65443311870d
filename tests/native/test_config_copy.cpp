// The copy a save builds beside the configuration file: its names, whether
// it holds what it must before it may replace the file (over every form of
// file the profile functions read), when a full disk explains a failure,
// and how long a save waits for a program that holds a file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "settings/config_copy.h"

namespace {

// Code page 936 as this Wine's MultiByteToWideChar reads it (measured): a
// byte below 0x80 is itself, 0x80 the euro sign, 0xFF a private-use
// character; a lead byte takes the byte after it along, whatever it is, and
// the two are one character, "?" where GBK has no such pair (a CR or LF
// after a lead byte goes with it); a lead byte at the end is "?". Which
// character a pair is does not matter to the check, only that each pair is
// one and that different pairs differ.
std::vector<char16_t> Cp936(std::string_view bytes) {
  std::vector<char16_t> text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      text.push_back(byte);
    } else if (byte == 0x80) {
      text.push_back(0x20AC);
    } else if (byte == 0xFF) {
      text.push_back(0xF8F5);
    } else if (i + 1 == bytes.size()) {
      text.push_back(u'?');
    } else {
      const auto trail = static_cast<unsigned char>(bytes[++i]);
      const bool pair = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
      text.push_back(pair ? static_cast<char16_t>(0x4E00 + (byte - 0x81) * 191 + (trail - 0x40)) : u'?');
    }
  }
  return text;
}

bool Holds(std::string_view before, std::string_view copy, const std::vector<WrittenKey>& written) {
  return CopyHoldsTheSave(before, copy, written, Cp936);
}

TEST(ConfigCopyPath, IsTheFilesPathWithItsLastLetterMadeATilde) {
  EXPECT_EQ(ConfigCopyPathFor("C:\\Apps\\Quillfinch.ini"), "C:\\Apps\\Quillfinch.in~");
  EXPECT_EQ(ConfigCopyPathFor("D:\\\xB9\xA4\xBE\xDF\\loc.ini"), "D:\\\xB9\xA4\xBE\xDF\\loc.in~");
  EXPECT_EQ(ConfigCopyPathFor("ini"), "in~");
  const std::string longest = "C:\\" + std::string(251, 'a') + ".ini";
  EXPECT_EQ(ConfigCopyPathFor(longest).size(), longest.size()) << "fits wherever the file's name fits";
}

TEST(ConfigCopyPath, TheOtherNamesEndInATildeAndADigitAndAreAsLong) {
  EXPECT_EQ(kOtherCopyNames, 9);
  EXPECT_EQ(OtherConfigCopyPathFor("C:\\Apps\\Quillfinch.ini", 1), "C:\\Apps\\Quillfinch.i~1");
  EXPECT_EQ(OtherConfigCopyPathFor("D:\\\xB9\xA4\xBE\xDF\\loc.ini", 9), "D:\\\xB9\xA4\xBE\xDF\\loc.i~9");
  EXPECT_EQ(OtherConfigCopyPathFor("ini", 2), "i~2");
  const std::string longest = "C:\\" + std::string(251, 'a') + ".ini";
  for (int n = 1; n <= kOtherCopyNames; ++n) {
    const std::string other = OtherConfigCopyPathFor(longest, n);
    EXPECT_EQ(other.size(), longest.size()) << n;
    EXPECT_NE(other, ConfigCopyPathFor(longest)) << n;
    EXPECT_NE(other, longest) << n;
  }
}

TEST(FinalPath, LosesThePrefixThatGetFinalPathNameByHandlePutsFirst) {
  EXPECT_EQ(WithoutFinalPathPrefix("\\\\?\\Z:\\work\\synced\\a.ini"), "Z:\\work\\synced\\a.ini");
  EXPECT_EQ(WithoutFinalPathPrefix("\\\\?\\UNC\\server\\share\\a.ini"), "\\\\server\\share\\a.ini");
  EXPECT_EQ(WithoutFinalPathPrefix("C:\\Apps\\Quillfinch.ini"), "C:\\Apps\\Quillfinch.ini");
  EXPECT_EQ(WithoutFinalPathPrefix("\\\\server\\share\\a.ini"), "\\\\server\\share\\a.ini");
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
      {"a line of the user's cut short",
       kHandEdited, "; my sett\r\n[Mine]\r\ncolour=blue\r\n[Setting]\r\nAutoStart=1\r\nYTriggerDistance=108\r\n"
       "XTriggerDistance=150\r\n", false},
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
  for (const CopyCase& c : cases) EXPECT_EQ(Holds(c.before, c.copy, kWritten), c.holds) << c.what;
}

TEST(CopyHoldsTheSave, TheDefaultTextWithItsKeysFilledIn) {
  const std::string defaults =
      ";comment one\r\n\r\n[Setting]\r\n\r\nAutoStart=0\r\n;AutoStart=1 turns it on\r\n\r\nXTriggerDistance=\r\n"
      ";X\r\n\r\nYTriggerDistance=\r\n;Y";
  const std::string filled =
      ";comment one\r\n[Setting]\r\nAutoStart=1\r\n;AutoStart=1 turns it on\r\nXTriggerDistance=150\r\n;X\r\n"
      "YTriggerDistance=108\r\n;Y\r\n";
  EXPECT_TRUE(Holds(defaults, filled, kWritten));
  EXPECT_FALSE(Holds(defaults, filled.substr(0, filled.size() - 4), kWritten)) << "the last comment cut";
}

TEST(DiskFull, IsTheErrorOrTooLittleRoomForTheCopy) {
  EXPECT_TRUE(IsDiskFullError(112));  // ERROR_DISK_FULL
  EXPECT_TRUE(IsDiskFullError(39));   // ERROR_HANDLE_DISK_FULL
  EXPECT_FALSE(IsDiskFullError(0));
  EXPECT_FALSE(IsDiskFullError(5));
  EXPECT_FALSE(IsDiskFullError(32));

  // The copy holds the old file and three key lines of at most 30 bytes
  // ("XTriggerDistance=-2147483648", CR LF).
  EXPECT_TRUE(TooLittleSpaceFor(0, 0));
  EXPECT_TRUE(TooLittleSpaceFor(4096, 4055));
  EXPECT_TRUE(TooLittleSpaceFor(4055 + 89, 4055));
  EXPECT_FALSE(TooLittleSpaceFor(4055 + 90, 4055));
  EXPECT_FALSE(TooLittleSpaceFor(1ull << 40, 4055));
}

// --- the forms the profile functions read -----------------------------------------

// Each pair of tests/data/ini-forms: a file as a user left it, and what
// Wine's profile writer made of it with the three keys of a save.
const char* const kForms[] = {
    "Control",
    "DefaultTextGbk",
    "Utf16LeBom",
    "Utf8BomCommentLf",
    "Utf8BomCommentFinalNewline",
    "Utf8BomThenComment",
    "Utf8BomAsciiComment",
    "Utf8NoBomAsciiOnly",
    "GbkLastLineNoNewline",
    "InvalidGbkInComment",
    "LoneLeadByteLineEnd",
    "NulByteInComment",
    "BareKeyNoEquals",
    "Utf8BomThenSection",
    "Utf8NoBomChinese",
    "CtrlZAtEnd",
    "CrLineEnds",
    "Utf16BeBom",
    "InvalidUtf8AfterBom",
    "LeadByteBeforeLf",
    "BracketBlanks",
    "NulInKeyName",
};

// The values the pairs were written with.
const std::vector<WrittenKey> kFormKeys = {
    {"AutoStart", "0"}, {"XTriggerDistance", "104"}, {"YTriggerDistance", "108"}};

std::string FormBytes(const std::string& file) {
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/tests/data/ini-forms/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of the copy's last line end (CR LF, LF or CR, in UTF-16 too).
std::size_t LastLineEndBytes(const std::string& copy) {
  const bool wide = copy.rfind("\xFF\xFE", 0) == 0 || copy.rfind("\xFE\xFF", 0) == 0;
  const std::size_t unit = wide ? 2 : 1;
  std::size_t end = copy.size();
  auto isBreak = [&](std::size_t at) {
    const std::string c = copy.substr(at, unit);
    return c == std::string("\r\0", unit) || c == std::string("\n\0", unit) || c == std::string("\0\r", unit) ||
           c == std::string("\0\n", unit);
  };
  while (end >= unit && isBreak(end - unit)) end -= unit;
  return copy.size() - end;
}

TEST(CopyHoldsTheSave, EveryFormTheProfileFunctionsReadAndWhatTheirWriterMadeOfIt) {
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    const std::string before = FormBytes(std::string(form) + ".before");
    const std::string copy = FormBytes(std::string(form) + ".ini");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(copy.empty());
    EXPECT_TRUE(Holds(before, copy, kFormKeys)) << "the profile writer's own rewrite refused";
    // The copy without its last line end still holds every line.
    const std::size_t whole = copy.size() - LastLineEndBytes(copy);
    EXPECT_TRUE(Holds(before, copy.substr(0, whole), kFormKeys)) << "without its last line end";
    // Cut anywhere before that, emptied too: a line or a value is lost or cut short.
    std::vector<std::size_t> heldWhenCut;
    for (std::size_t cut = 0; cut < whole; ++cut) {
      if (Holds(before, copy.substr(0, cut), kFormKeys)) heldWhenCut.push_back(cut);
    }
    std::ostringstream cuts;
    for (std::size_t i = 0; i < heldWhenCut.size() && i < 8; ++i) cuts << " " << heldWhenCut[i];
    EXPECT_TRUE(heldWhenCut.empty()) << heldWhenCut.size() << " cuts of " << whole << " bytes taken for whole, at"
                                     << cuts.str();
    // Another value in a key line is no save of these values.
    EXPECT_FALSE(Holds(before, copy, {{"AutoStart", "0"}, {"XTriggerDistance", "105"}, {"YTriggerDistance", "108"}}));
  }
}

struct FormCase {
  const char* what;
  std::string before;
  std::string copy;
  bool holds;
};

TEST(CopyHoldsTheSave, ReadsEachFileAsTheProfileFunctionsDo) {
  const std::string keys = "AutoStart=0\r\nXTriggerDistance=104\r\nYTriggerDistance=108\r\n";
  const std::string setting = "[Setting]\r\n" + keys;
  // clang-format off
  const FormCase cases[] = {
      // A line ends at CR, LF or CR LF; a Ctrl-Z is a blank.
      {"CR line ends", ";a\r[Setting]\rAutoStart=1\r", ";a\r\n" + setting, true},
      {"a Ctrl-Z at the end", ";a\r\n[Setting]\r\nXTriggerDistance=9\x1A", ";a\r\n" + setting, true},
      {"a Ctrl-Z kept in a line", ";a\x1A" "b\r\n", ";ab\r\n" + setting, false},
      {"the ideographic space is no blank", ";a\xA1\xA1\r\n", ";a\r\n" + setting, false},
      // A lead byte takes a CR after it along; the line goes on to the LF.
      {"a lead byte before CR LF", ";\xD6\r\n", ";?\r\n" + setting, true},
      {"the line kept as it was, as Windows keeps it", ";\xD6\r\n", ";\xD6\r\n" + setting, true},
      {"a lead byte before LF joins two lines", ";\xD6\n;b\r\n", ";?;b\r\n" + setting, true},
      {"the joined lines apart", ";\xD6\n;b\r\n", ";?\r\n;b\r\n" + setting, false},
      // A line's text ends at a NUL: a name there, a value there.
      {"a NUL in a comment", ";a\0b\r\n" + std::string(), std::string(";a\r\n") + setting, true},
      {"a NUL in a key's name", std::string("[Setting]\r\nk\0x=v\r\n", 18), "[Setting]\r\nk=v\r\n" + keys, true},
      {"a NUL in a key's value", std::string("[Setting]\r\nk=v\0w\r\n", 18), "[Setting]\r\nk=v\r\n" + keys, true},
      {"the value after a NUL kept", std::string("[Setting]\r\nk=v\0w\r\n", 18), "[Setting]\r\nk=vw\r\n" + keys, false},
      // A section's name runs to its last "]".
      {"a name with a ] inside", "[Set]ting]\r\n", "[Set]ting]\r\n" + setting, true},
      {"a name with a ] inside taken for its first part", "[Set]ting]\r\n", "[Set]\r\n" + setting, false},
      {"a header without ] is a key", "[Setting\r\n", "[Setting\r\n" + setting, true},
      // A line without "=" in the section is a key the write gives a value.
      {"a bare key given its value", "[Setting]\r\nXTriggerDistance\r\n", setting, true},
      {"a bare key kept and the key added", "[Setting]\r\nXTriggerDistance\r\n",
       "[Setting]\r\nXTriggerDistance\r\nAutoStart=0\r\nXTriggerDistance=104\r\nYTriggerDistance=108\r\n", false},
      // UTF-16 with a byte-order mark, either way round.
      {"UTF-16 LE", std::string("\xFF\xFE;\0a\0\r\0\n\0", 10),
       std::string("\xFF\xFE;\0a\0\r\0\n\0", 10) + std::string("[\0S\0e\0t\0t\0i\0n\0g\0]\0\r\0\n\0", 22) +
       std::string("A\0u\0t\0o\0S\0t\0a\0r\0t\0=\0" "0\0\r\0\n\0", 26) +
       std::string("X\0T\0r\0i\0g\0g\0e\0r\0D\0i\0s\0t\0a\0n\0c\0e\0=\0" "1\0" "0\0" "4\0\r\0\n\0", 44) +
       std::string("Y\0T\0r\0i\0g\0g\0e\0r\0D\0i\0s\0t\0a\0n\0c\0e\0=\0" "1\0" "0\0" "8\0\r\0\n\0", 44), true},
      {"UTF-16 LE taken for bytes", std::string("\xFF\xFE;\0a\0\r\0\n\0", 10),
       std::string("\xFF\xFE;\0a\0\r\0\n\0", 10) + setting, false},
      // After a UTF-8 byte-order mark, UTF-8; or, as Windows reads it, the
      // mark and what follows through the code page.
      {"UTF-8 after its mark", "\xEF\xBB\xBF[Setting]\r\n;\xE6\xB3\xA8\r\n",
       "\xEF\xBB\xBF[Setting]\r\n;\xE6\xB3\xA8\r\n" + keys, true},
      {"a mark that hides the section, as Windows reads it", "\xEF\xBB\xBF[Setting]\r\nXTriggerDistance=99\r\n",
       "\xEF\xBB\xBF[Setting]\r\nXTriggerDistance=99\r\n" + setting, true},
      {"the mark lost", "\xEF\xBB\xBF;\xE6\xB3\xA8\r\n", ";\xE6\xB3\xA8\r\n" + setting, false},
      {"a UTF-8 character re-spelt", "\xEF\xBB\xBF;\xE6\xB3\xA8\r\n", "\xEF\xBB\xBF;\xEF\xBF\xBD\r\n" + setting, false},
      {"a byte UTF-8 does not allow re-spelt", "\xEF\xBB\xBF;\xFF\r\n", "\xEF\xBB\xBF;\xEF\xBF\xBD\r\n" + setting, true},
  };
  // clang-format on
  for (const FormCase& c : cases) EXPECT_EQ(Holds(c.before, c.copy, kFormKeys), c.holds) << c.what;
}

// --- programs that hold a file for a moment --------------------------------------

TEST(HolderWait, TriesAHoldersRefusalAgainFiftyTimesASave) {
  EXPECT_EQ(kHolderPauseMs, 20u);
  EXPECT_EQ(kHolderPauses, 50);
  EXPECT_TRUE(IsHolderError(32));  // ERROR_SHARING_VIOLATION
  EXPECT_TRUE(IsHolderError(5));   // ERROR_ACCESS_DENIED
  EXPECT_FALSE(IsHolderError(0));
  EXPECT_FALSE(IsHolderError(2));    // ERROR_FILE_NOT_FOUND
  EXPECT_FALSE(IsHolderError(33));   // ERROR_LOCK_VIOLATION
  EXPECT_FALSE(IsHolderError(112));  // ERROR_DISK_FULL

  HolderWait wait;
  EXPECT_FALSE(wait.TryAgainAfter(112)) << "a full disk is no holder";
  int tries = 0;
  while (wait.TryAgainAfter(tries % 2 == 0 ? 32 : 5)) ++tries;
  EXPECT_EQ(tries, kHolderPauses) << "the other errors took a pause";
  EXPECT_FALSE(wait.TryAgainAfter(32));
}

}  // namespace
