// Identifiers of the exe's resources, used by quillfinch.rc alone. The code
// loads none of them: the tray and settings window icons are made from
// TrayIconImage, the ICO's bytes built into the core library
// (resources/CMakeLists.txt), so the icon resource is what Windows shows for
// the exe itself. tests/e2e/test_exe_resources.cpp reads it back by its
// number, 1, as Windows would.
#pragma once

#define IDI_QUILLFINCH 1
