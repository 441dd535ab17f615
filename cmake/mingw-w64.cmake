# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers (the variant with POSIX
# threads, which std::thread needs) and runs what it builds under Wine:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTAMVELO_BUILD_UI=OFF
# scripts/win-test.sh does this, with the libraries Debian has no Windows build of.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAMVELO_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TAMVELO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMVELO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMVELO_MINGW}-windres)

# Only the cross tree (and the prefixes given in CMAKE_PREFIX_PATH) is searched for libraries and
# headers; programs come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TAMVELO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The mingw runtime linked in, so that an .exe runs without any DLL beside it (CMakeLists.txt has
# the libraries found as static archives for the same reason).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine; scripts/wine-run.sh keeps Wine's settings inside the build folder and
# starts it without a display.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)

# The Windows builds of the libraries Debian has only as source (scripts/win-test.sh makes them)
# live in one prefix; pkg-config looks there and nowhere else, so it never hands out the build
# machine's own libraries.
# The compiler checks read this file again without the cache; what the first reading set in the
# environment stays.
if(TAMVELO_WIN_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TAMVELO_WIN_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} ${TAMVELO_WIN_DEPS}/lib/pkgconfig)
elseif(NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(ENV{PKG_CONFIG_LIBDIR} /nonexistent)
endif()
set(ENV{PKG_CONFIG_PATH} "")
