// What the built exe carries, read from the file as Windows reads it: the
// version record, the manifest, the icon, a 32-bit GUI program's header and
// imports of Windows' own DLLs only.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "quillfinch_version.h"
#include "tests/e2e/driver.h"

namespace {

// The first element `<name ...>` of an XML text, up to its closing bracket;
// empty when there is none.
std::string FirstElement(const std::string& xml, const std::string& name) {
  const size_t start = xml.find("<" + name);
  if (start == std::string::npos) return std::string();
  const size_t end = xml.find('>', start);
  return end == std::string::npos ? std::string() : xml.substr(start, end + 1 - start);
}

// The value of an attribute of an element; empty when it has none.
std::string AttributeOf(const std::string& element, const std::string& attribute) {
  for (size_t at = element.find(attribute + "=\""); at != std::string::npos;
       at = element.find(attribute + "=\"", at + 1)) {
    // The whole name, not the end of a longer one.
    if (at == 0 || !std::isspace(static_cast<unsigned char>(element[at - 1]))) continue;
    const size_t value = at + attribute.size() + 2;
    const size_t end = element.find('"', value);
    if (end != std::string::npos) return element.substr(value, end - value);
  }
  return std::string();
}

TEST(ExeResources, VersionManifestAndIcon) {
  const std::string exe = e2e::BuiltExePath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, &block[0]));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedLength = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  // The record says the project version (the one a release's zip is named
  // after) in its fixed part and in its strings alike.
  const DWORD versionMS = (QF_VERSION_MAJOR << 16) | QF_VERSION_MINOR;
  const DWORD versionLS = (QF_VERSION_PATCH << 16) | QF_VERSION_TWEAK;
  EXPECT_EQ(fixed->dwFileVersionMS, versionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, versionLS);
  EXPECT_EQ(fixed->dwProductVersionMS, versionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, versionLS);
  const struct {
    const char* name;
    const char* text;
  } strings[] = {
      {"ProductName", "Quillfinch"},
      {"FileVersion", QF_VERSION_TEXT},
      {"ProductVersion", QF_VERSION_TEXT},
  };
  // Windows finds the strings (file properties, Task Manager) through the
  // Translation entry's first language and code page: they must stand there.
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translation = nullptr;
  UINT translationLength = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &translationLength));
  ASSERT_GE(translationLength, sizeof(Translation));
  char stringBlock[64];
  std::snprintf(stringBlock, sizeof(stringBlock), "\\StringFileInfo\\%04x%04x\\", translation->language,
                translation->codePage);
  for (const auto& expected : strings) {
    char* text = nullptr;
    UINT textLength = 0;
    const std::string query = stringBlock + std::string(expected.name);
    ASSERT_TRUE(VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &textLength))
        << expected.name;
    EXPECT_STREQ(text, expected.text) << expected.name;
  }

  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC manifestInfo = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(manifestInfo, nullptr);
  const char* manifest = static_cast<const char*>(LockResource(LoadResource(module, manifestInfo)));
  const std::string manifestText(manifest, SizeofResource(module, manifestInfo));
  EXPECT_NE(manifestText.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifestText.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_EQ(manifestText.find("requestedExecutionLevel"), std::string::npos);
  // The exe's own identity, the assembly's first assemblyIdentity, before
  // any dependency: Windows refuses to start a 32-bit exe whose manifest
  // names another processor (Wine does not look).
  const std::string own = FirstElement(manifestText.substr(0, manifestText.find("<dependency")), "assemblyIdentity");
  ASSERT_FALSE(own.empty()) << manifestText;
  EXPECT_EQ(AttributeOf(own, "type"), "win32") << own;
  EXPECT_EQ(AttributeOf(own, "name"), "Quillfinch") << own;
  EXPECT_EQ(AttributeOf(own, "version"), QF_VERSION_TEXT) << own;
  EXPECT_EQ(AttributeOf(own, "processorArchitecture"), "x86") << own;

  HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_ICON, 128, 128, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO iconInfo{};
  ASSERT_TRUE(GetIconInfo(icon, &iconInfo));
  BITMAP colour{};
  ASSERT_TRUE(GetObjectA(iconInfo.hbmColor, sizeof(colour), &colour));
  EXPECT_EQ(colour.bmWidth, 128);
  EXPECT_EQ(colour.bmHeight, 128);
  EXPECT_EQ(colour.bmBitsPixel, 32);
  DeleteObject(iconInfo.hbmColor);
  DeleteObject(iconInfo.hbmMask);
  DestroyIcon(icon);
  FreeLibrary(module);
}

TEST(ExeResources, IsA32BitGuiProgramWithOnlySystemImports) {
  const std::string bytes = e2e::ReadFileBytes(e2e::BuiltExePath());
  ASSERT_GT(bytes.size(), 0x200u);
  DWORD peOffset = 0;
  std::memcpy(&peOffset, bytes.data() + 0x3C, 4);
  ASSERT_LT(peOffset + 0x60u, bytes.size());
  EXPECT_EQ(bytes.compare(peOffset, 4, std::string("PE\0\0", 4)), 0);
  WORD machine = 0;
  std::memcpy(&machine, bytes.data() + peOffset + 4, 2);
  EXPECT_EQ(machine, IMAGE_FILE_MACHINE_I386);
  WORD subsystem = 0;
  std::memcpy(&subsystem, bytes.data() + peOffset + 24 + 68, 2);
  EXPECT_EQ(subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  // Every DLL the exe imports must be one that Windows itself ships.
  HMODULE module = LoadLibraryExA(e2e::BuiltExePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  const char* allowed[] = {"kernel32.dll", "user32.dll",   "gdi32.dll", "shell32.dll",
                           "comctl32.dll", "advapi32.dll", "msvcrt.dll"};
  int count = 0;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d, ++count) {
    const std::string name = reinterpret_cast<const char*>(base + d->Name);
    bool known = false;
    for (const char* a : allowed) known = known || lstrcmpiA(name.c_str(), a) == 0;
    EXPECT_TRUE(known) << "imports " << name;
  }
  EXPECT_GT(count, 0);
  FreeLibrary(module);
}

}  // namespace
