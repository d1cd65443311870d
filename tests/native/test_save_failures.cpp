// What an action could not save: which spelling of the exe's path the
// program works on, how the failures of the steps of one action add up, and
// which words the message box chooses for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/exe_location.h"
#include "settings/save_failures.h"
#include "tests/common/auto_start_sync_print.h"

namespace {

// --- the exe's path -----------------------------------------------------------

const std::string kAnsi = "C:\\Users\\??\\Downloads\\Quillfinch.exe";

// A count of 0 means "as many as text has bytes", so a row can claim 259 or 260 characters without
// a text of that length. complete is false where the spelling lost a character.
PathSpelling Spelled(const std::string& text, bool complete = true, std::size_t characters = 0) {
  return {text, complete, characters != 0 ? characters : text.size()};
}

// The first three members after what are the inputs, the last two the expected result. Where
// namesRunningFile is false, path still equals ansiPath: with no usable spelling the ANSI path is
// kept and only the flag tells.
struct LocationCase {
  const char* what;
  std::string ansiPath;
  PathSpelling modulePath;
  // Order counts: the first usable form wins, even when a later one would do as well.
  std::vector<PathSpelling> shortForms;
  std::string path;
  bool namesRunningFile;
};

// A spelling is usable when it is complete and has at most 259 characters; failing either one
// sends the choice on to the short forms. The last row shows that a complete module path does not
// make up for an empty ANSI path.
TEST(ChooseExeLocation, TakesTheAnsiPathWhileItSpellsTheFileElseAUsableShortForm) {
  const std::string plain = "C:\\Apps\\Quillfinch.exe";
  // Only the folders are shortened here, the file name stays long. That is no help when the name
  // itself cannot be spelled, which is why that row needs allShort.
  const std::string shortFolder = "C:\\Users\\___~1\\DOWNLO~1\\Quillfinch.exe";
  const std::string allShort = "C:\\Users\\___~1\\DOWNLO~1\\QUILLF~1.EXE";
  const LocationCase cases[] = {
      {"plain path", plain, Spelled(plain), {}, plain, true},
      // Counted in UTF-16 units, not bytes: 259 characters still fit.
      {"259 characters", plain, Spelled(plain, true, 259), {}, plain, true},
      {"260 characters", plain, Spelled(plain, true, 260), {}, plain, false},
      {"a character the code page lacks", kAnsi, Spelled(kAnsi, false), {Spelled(shortFolder)}, shortFolder, true},
      {"the first usable short form",
       kAnsi,
       Spelled(kAnsi, false),
       {Spelled(shortFolder), Spelled(allShort)},
       shortFolder,
       true},
      {"the exe's own name cannot be spelled",
       kAnsi,
       Spelled(kAnsi, false),
       {Spelled("C:\\Users\\___~1\\?.exe", false), Spelled(allShort)},
       allShort,
       true},
      {"too long, short form fits", plain, Spelled(plain, true, 300), {Spelled(allShort)}, allShort, true},
      {"short form still too long", plain, Spelled(plain, true, 300), {Spelled(allShort, true, 260)}, plain, false},
      // A volume without short names gives the long path back.
      {"no short names", kAnsi, Spelled(kAnsi, false), {Spelled(kAnsi, false)}, kAnsi, false},
      {"no short form at all", kAnsi, Spelled(kAnsi, false), {}, kAnsi, false},
      {"an empty short form", kAnsi, Spelled(kAnsi, false), {Spelled("", true, 0)}, kAnsi, false},
      {"the ANSI call failed", "", Spelled(plain), {}, "", false},
  };
  for (const LocationCase& c : cases) {
    const ExeLocation location = ChooseExeLocation(c.ansiPath, c.modulePath, c.shortForms);
    EXPECT_EQ(location.path, c.path) << c.what;
    // The path alone cannot tell the rows apart: at 259 and at 260 characters the same plain path
    // comes back, and only this flag changes.
    EXPECT_EQ(location.namesRunningFile, c.namesRunningFile) << c.what;
  }
}

// --- the failures of one action --------------------------------------------------

SaveFailures RegistryOnly(AutoStartSync sync) {
  // Everything but autoStart keeps its default, which stands for a config file that did not fail.
  SaveFailures failures;
  failures.autoStart = sync;
  return failures;
}

TEST(SaveFailures, StepsOfOneActionAddUpAndEachFailureIsKeptOnce) {
  // Nothing failed.
  EXPECT_FALSE(SaveFailures().Any());
  EXPECT_FALSE(RegistryOnly(AutoStartSync::Held).Any()) << "a held sync is no failure yet";
  EXPECT_TRUE(RegistryOnly(AutoStartSync::NotWritten).Any());
  EXPECT_TRUE(RegistryOnly(AutoStartSync::NotRemoved).Any());
  EXPECT_TRUE(RegistryOnly(AutoStartSync::ExeUnnamed).Any());
  EXPECT_TRUE(ConfigFileFailure("C:\\a.ini", false).Any());

  // The first start: the default file, then the first-run 确定's save, both
  // refused; the file is named once, the first time.
  SaveFailures start = ConfigFileFailure("C:\\a.ini", false);
  SaveFailures ok = ConfigFileFailure("C:\\b.ini", true);
  ok.autoStart = AutoStartSync::Held;
  start.Add(ok);
  EXPECT_TRUE(start.configFile);
  EXPECT_EQ(start.configFilePath, "C:\\a.ini");
  EXPECT_TRUE(start.exeUnnamed);
  EXPECT_EQ(start.autoStart, AutoStartSync::Held) << "the 确定's choice waits for the guard";

  // The first failure of the file is told with its own cause.
  SaveFailures full = ConfigFileFailure("C:\\a.ini", false, 112, true);
  full.Add(ConfigFileFailure("C:\\a.ini", false, 5, false));
  EXPECT_TRUE(full.diskFull);
  EXPECT_EQ(full.errorCode, 112u);
  SaveFailures fine;
  fine.Add(ConfigFileFailure("C:\\a.ini", false, 112, true));
  EXPECT_TRUE(fine.diskFull);
  EXPECT_EQ(fine.errorCode, 112u);
  SaveFailures deniedFirst = ConfigFileFailure("C:\\a.ini", false, 5, false);
  deniedFirst.Add(ConfigFileFailure("C:\\a.ini", false, 112, true));
  EXPECT_FALSE(deniedFirst.diskFull);
  EXPECT_EQ(deniedFirst.errorCode, 5u);
  SaveFailures checkFirst;
  checkFirst.Add(ConfigFileFailure("C:\\a.ini", false, 0, false, true));
  checkFirst.Add(ConfigFileFailure("C:\\a.ini", false, 5, false));
  EXPECT_TRUE(checkFirst.unchecked);
  EXPECT_EQ(checkFirst.errorCode, 0u);

  // A step that did not touch the registry leaves its failure standing.
  SaveFailures refused = RegistryOnly(AutoStartSync::NotWritten);
  refused.Add(SaveFailures());
  refused.Add(RegistryOnly(AutoStartSync::Held));
  EXPECT_EQ(refused.autoStart, AutoStartSync::NotWritten);
  EXPECT_FALSE(refused.configFile);
  refused.Add(RegistryOnly(AutoStartSync::NotRemoved));
  EXPECT_EQ(refused.autoStart, AutoStartSync::NotRemoved) << "a later attempt tells what is there now";
}

// --- the message ----------------------------------------------------------------

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Written as byte escapes so that the path is GBK whatever the execution character set. The
// phrases below are plain literals and are searched for byte by byte, so they must be compiled to
// the same encoding as the message.
const std::string kIni = "D:\\\xB9\xA4\xBE\xDF\\Quillfinch.ini";  // D:\工具\Quillfinch.ini
const std::string kRunKey = "HKEY_LOCAL_MACHINE\\software\\microsoft\\windows\\CurrentVersion\\Run";

// Phrases that mark each part of the message.
const std::string kFileNotSaved = "设置没有保存到配置文件";
const std::string kWritableFolder = "请把本程序放到一个您可以写入的文件夹中";
const std::string kPathUnusable = "系统不支持的字符";
const std::string kAdministrator = "请以管理员身份运行本程序";
const std::string kNotSet = "开机自动启动没有设置";
const std::string kNotRemoved = "开机自动启动没有取消";
const std::string kTriedAgain = "程序下次启动时会再试";
const std::string kLostAtExit = "程序退出后，没有保存的设置会丢失";
const std::string kAutoStartToo = "也无法设置开机自动启动";
const std::string kDiskFull = "磁盘已满";
const std::string kFreeSomeSpace = "请在这个磁盘上腾出一些空间后再保存设置";
const std::string kErrorCode = "Windows 错误代码";
const std::string kUnchecked =
    "无法核对：程序写入的新文件无法确认完整无误，所以没有用它替换这个文件，这个文件保持原样。";

// A phrase in neither list is not checked, so a new phrase has to be added to the rows it
// concerns.
struct MessageCase {
  const char* what;
  SaveFailures failures;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// sync and exeUnnamed are set apart from each other, since a path can be unusable while autostart
// is off: that is Agrees with true.
SaveFailures FileAnd(AutoStartSync sync, bool exeUnnamed = false) {
  SaveFailures failures = ConfigFileFailure(kIni, exeUnnamed);
  failures.autoStart = sync;
  return failures;
}

SaveFailures FileWith(uint32_t errorCode, bool diskFull) { return ConfigFileFailure(kIni, false, errorCode, diskFull); }

TEST(SaveFailureMessage, SaysWhatWasNotSavedWhereAndWhatToDo) {
  const MessageCase cases[] = {
      {"the file",
       FileAnd(AutoStartSync::Agrees),
       {kFileNotSaved, kIni, kWritableFolder, kLostAtExit},
       {kPathUnusable, kAdministrator, kRunKey, kNotSet, kNotRemoved, kDiskFull, kErrorCode}},
      {"the file on a full disk",
       FileWith(112, true),
       {kFileNotSaved, kIni, kDiskFull, kFreeSomeSpace, "\r\n（Windows 错误代码 112）", kLostAtExit},
       {kWritableFolder, kPathUnusable, kAdministrator}},
      {"the file refused, with the code Windows gave",
       FileWith(32, false),
       {kFileNotSaved, kIni, kWritableFolder, "（Windows 错误代码 32）", kLostAtExit},
       {kDiskFull, kFreeSomeSpace, kUnchecked}},
      // The check of the file written failed: that is what is told, no guessed cause.
      {"the file written could not be checked",
       ConfigFileFailure(kIni, false, 0, false, true),
       {kFileNotSaved, kIni, kUnchecked, kLostAtExit},
       {kWritableFolder, kDiskFull, kErrorCode}},
      {"the file written could not be read back",
       ConfigFileFailure(kIni, false, 32, false, true),
       {kFileNotSaved, kUnchecked, "（Windows 错误代码 32）"},
       {kWritableFolder, kDiskFull}},
      {"a full disk is told as such, whatever the check found",
       ConfigFileFailure(kIni, false, 112, true, true),
       {kFileNotSaved, kDiskFull, kFreeSomeSpace},
       {kUnchecked, kWritableFolder}},
      {"a full disk that gave no code",
       FileWith(0, true),
       {kFileNotSaved, kDiskFull, kFreeSomeSpace},
       {kWritableFolder, kErrorCode}},
      {"the Run value not written, the file saved",
       RegistryOnly(AutoStartSync::NotWritten),
       {kNotSet, kRunKey, "\xA1\xB0Quillfinch\xA1\xB1", kAdministrator, kTriedAgain},
       {kFileNotSaved, kLostAtExit, kNotRemoved, kPathUnusable}},
      {"the Run value not removed",
       RegistryOnly(AutoStartSync::NotRemoved),
       {kNotRemoved, kRunKey, kAdministrator},
       {kNotSet, kFileNotSaved, kTriedAgain, kLostAtExit}},
      // Nothing in the file to try again from.
      {"both refused",
       FileAnd(AutoStartSync::NotWritten),
       {kFileNotSaved, kIni, kWritableFolder, kNotSet, kAdministrator, kLostAtExit},
       {kTriedAgain, kPathUnusable}},
      {"a path without a usable short form, autostart on",
       FileAnd(AutoStartSync::ExeUnnamed, true),
       {kFileNotSaved, kIni, kPathUnusable, kAutoStartToo, kLostAtExit},
       {kWritableFolder, kAdministrator, kNotSet, kRunKey}},
      // Nothing else says that Windows still starts the program at logon.
      {"a path without a usable short form, the Run value not removed",
       FileAnd(AutoStartSync::NotRemoved, true),
       {kFileNotSaved, kPathUnusable, kNotRemoved, kRunKey, kAdministrator, kLostAtExit},
       {kAutoStartToo, kWritableFolder, kNotSet}},
      {"a path without a usable short form, autostart off",
       FileAnd(AutoStartSync::Agrees, true),
       {kFileNotSaved, kPathUnusable, kLostAtExit},
       {kAutoStartToo, kWritableFolder, kAdministrator}},
      {"only the Run value for lack of a path",
       RegistryOnly(AutoStartSync::ExeUnnamed),
       {kNotSet, kPathUnusable},
       {kFileNotSaved, kAdministrator, kRunKey, kLostAtExit}},
  };
  for (const MessageCase& c : cases) {
    const std::string text = SaveFailureMessage(c.failures);
    for (const std::string& part : c.present) EXPECT_TRUE(Contains(text, part)) << c.what << ": lacks " << part;
    for (const std::string& part : c.absent) EXPECT_FALSE(Contains(text, part)) << c.what << ": has " << part;
  }
  EXPECT_EQ(SaveFailureMessage(SaveFailures()), "");
  EXPECT_EQ(SaveFailureMessage(RegistryOnly(AutoStartSync::Held)), "");
  EXPECT_STREQ(kSaveFailureCaption, "Quillfinch");
}

}  // namespace
