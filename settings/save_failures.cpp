// The failures of an action and the message that tells them.
#include "settings/save_failures.h"

#include <string>

#include "settings/gbk_text.h"

namespace {

bool IsFailure(AutoStartSync sync) { return sync != AutoStartSync::Agrees && sync != AutoStartSync::Held; }

constexpr const char* kPathCannotBeUsed = "本程序所在文件夹的路径含有系统不支持的字符（例如韩文或表情符号），或者太长";
constexpr const char* kMoveToPlainFolder = "请把本程序放到一个路径较短、名称中没有这类字符的文件夹中再运行。";

// The Run key as the registry editor shows it, on a line of its own, and the value's name.
void AppendRunKey(std::string& text, const char* before, const char* after) {
  const SplitPath location = SplitAtLastBackslash(kRunLocation);
  text += before;
  text += "\r\nHKEY_LOCAL_MACHINE\\";
  text += location.head;
  text += "\r\n";
  text += after;
  text += "“";
  text += location.tail;
  text += "”";
}

void AppendConfigFile(std::string& text, const SaveFailures& f) {
  text += "设置没有保存到配置文件：\r\n";
  text += f.configFilePath;
  text += "\r\n";
  if (f.exeUnnamed) {
    text += kPathCannotBeUsed;
    text += "，所以无法写入";
    if (f.autoStart == AutoStartSync::ExeUnnamed) text += "，也无法设置开机自动启动";
    text += "。";
    text += kMoveToPlainFolder;
  } else if (f.diskFull) {
    text += "磁盘已满：这个文件所在的磁盘没有足够的空间写入设置。请在这个磁盘上腾出一些空间后再保存设置。";
  } else if (f.unchecked) {
    // What the check found is told as it is: no cause is known to name.
    text += "无法核对：程序写入的新文件无法确认完整无误，所以没有用它替换这个文件，这个文件保持原样。";
  } else {
    text +=
        "可能是这个文件夹不允许写入，或者这个文件正被别的程序使用，或者已有同名的文件夹。"
        "请把本程序放到一个您可以写入的文件夹中再运行。";
  }
  // For whoever has to find out more: the code Windows gave for the failure.
  if (f.errorCode != 0) {
    text += "\r\n（Windows 错误代码 ";
    text += std::to_string(f.errorCode);
    text += "）";
  }
}

void AppendAutoStart(std::string& text, const SaveFailures& f) {
  switch (f.autoStart) {
    case AutoStartSync::NotWritten:
      AppendRunKey(text, "开机自动启动没有设置：程序无法在注册表", "中写入启动项");
      text += "，这通常需要管理员权限。请以管理员身份运行本程序，再在设置中勾选开机自动启动。";
      // AutoStart=1 is in the file, and every start syncs with it.
      if (!f.configFile) text += "配置文件中仍记着开机自动启动，程序下次启动时会再试。";
      return;
    case AutoStartSync::NotRemoved:
      AppendRunKey(text, "开机自动启动没有取消：程序无法从注册表", "中删除启动项");
      text +=
          "，这通常需要管理员权限；Windows 启动时仍会运行本程序。"
          "请以管理员身份运行本程序，再在设置中取消开机自动启动。";
      return;
    case AutoStartSync::ExeUnnamed:
      text += "开机自动启动没有设置：";
      text += kPathCannotBeUsed;
      text += "，注册表中的启动项无法指向本程序。";
      text += kMoveToPlainFolder;
      return;
    default:
      return;
  }
}

void StartParagraph(std::string& text) {
  if (!text.empty()) text += "\r\n\r\n";
}

}  // namespace

bool SaveFailures::Any() const { return configFile || IsFailure(autoStart); }

void SaveFailures::Add(const SaveFailures& later) {
  // The first failure of the file is the one told, with its cause.
  if (later.configFile && !configFile) {
    configFile = true;
    configFilePath = later.configFilePath;
    diskFull = later.diskFull;
    unchecked = later.unchecked;
    errorCode = later.errorCode;
  }
  // A step that did not touch the registry says Agrees and changes nothing.
  if (IsFailure(later.autoStart) || (later.autoStart == AutoStartSync::Held && !IsFailure(autoStart))) {
    autoStart = later.autoStart;
  }
  exeUnnamed = exeUnnamed || later.exeUnnamed;
}

SaveFailures ConfigFileFailure(const std::string& path, bool exeUnnamed, uint32_t errorCode, bool diskFull,
                               bool unchecked) {
  SaveFailures failures;
  failures.configFile = true;
  failures.configFilePath = path;
  failures.exeUnnamed = exeUnnamed;
  failures.errorCode = errorCode;
  failures.diskFull = diskFull;
  failures.unchecked = unchecked;
  return failures;
}

std::string SaveFailureMessage(const SaveFailures& failures) {
  std::string text;
  if (!failures.Any()) return text;
  if (failures.configFile) AppendConfigFile(text, failures);
  // A path that cannot be used was told with the file, autostart included.
  const bool toldWithTheFile = failures.configFile && failures.exeUnnamed;
  if (IsFailure(failures.autoStart) && !(toldWithTheFile && failures.autoStart == AutoStartSync::ExeUnnamed)) {
    StartParagraph(text);
    AppendAutoStart(text, failures);
  }
  if (failures.configFile) {
    // The values were put into Settings before the saves: they hold for this run.
    StartParagraph(text);
    text += "本次运行中这些设置仍然有效，但程序退出后，没有保存的设置会丢失。";
  }
  return text;
}
