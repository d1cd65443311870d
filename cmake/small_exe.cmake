# A small Quillfinch.exe from the MinGW build. The program's own code is a
# few tens of KiB; what made the exe large was the static C++ runtime that a
# handful of calls pulled in (exceptions, the unwinder, the demangler, the
# thread library). Nothing of the program's behaviour depends on them.
#
#   qf_small_code(<library>...)  compiled without exceptions or RTTI, every
#                                function and object in a section of its own
#   qf_small_exe(<exe>)          the same, plus unused sections dropped at
#                                link time and the runtime parts of
#                                app/cxx_runtime_win.cpp
#
# The Win32 tests link the same libraries, so they test the code as shipped.
# Only MinGW (GCC); MSVC builds as it always did.

set(QF_SMALL_CODE_OPTIONS -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections
                          -fdata-sections)

function(qf_small_code)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT WIN32)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${QF_SMALL_CODE_OPTIONS})
  endforeach()
endfunction()

function(qf_small_exe target)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT WIN32)
    return()
  endif()
  qf_small_code(${target})
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/app/cxx_runtime_win.cpp)
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
endfunction()
