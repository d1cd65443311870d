# Cross build for 32-bit Windows with clang, the second compiler: the same
# MinGW-w64 headers, C++ library and linker as the g++ build
# (toolchain-mingw32.cmake), so that code only g++ accepts shows up here.
# clang stores narrow literals as UTF-8 only, so this tree compiles the copy
# that tools/gbk-literals made, with QF_GBK_SOURCES on (tools/build clang).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QF_MINGW_TARGET i686-w64-mingw32)
set(QF_MINGW_GCC_LIB /usr/lib/gcc/${QF_MINGW_TARGET}/12-posix)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${QF_MINGW_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${QF_MINGW_TARGET})
set(CMAKE_RC_COMPILER ${QF_MINGW_TARGET}-windres)

# g++'s C++ headers and libraries of the -posix thread model (GoogleTest
# needs std::mutex); clang finds the MinGW C headers by itself.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${QF_MINGW_GCC_LIB}/include/c++ -isystem ${QF_MINGW_GCC_LIB}/include/c++/${QF_MINGW_TARGET}")
# -pthread puts winpthread into the group of runtime libraries the driver
# links last: libstdc++ and libgcc_eh of the -posix runtime both need it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -pthread -L${QF_MINGW_GCC_LIB}")

set(CMAKE_FIND_ROOT_PATH /usr/${QF_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
