# Cross-building the Windows program (x86-64) with MinGW-w64 on Linux:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The -posix compilers are the ones whose C++ library has std::thread and
# std::mutex, which GoogleTest needs. The runtime libraries are linked in
# statically, so the .exe files run without any MinGW DLL beside them, and
# the tests run under Wine through the cross-compiling emulator.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEMRAK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEMRAK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMRAK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMRAK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEMRAK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread inside every executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine64 is not on PATH on Debian; the loader is.
find_program(ZEMRAK_WINE NAMES wine /usr/lib/wine/wine64)
if(ZEMRAK_WINE)
  # Through wine-run, which starts a test again when Wine's loader could not.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run ${ZEMRAK_WINE})
endif()
