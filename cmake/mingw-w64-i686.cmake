# Cross-build for 32-bit Windows with Debian's mingw-w64 (posix threads
# flavour); test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# Floating point in SSE2 registers, as on x86-64: x87 code rounds sums and
# quotients first to a 64-bit mantissa, so a date computed from Unix seconds
# could differ from the native build's in its last bit.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages also where CMAKE_PREFIX_PATH names them, so that a host project
# finds an installed appdetail SDK with -DCMAKE_PREFIX_PATH=<prefix>.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Wine runs the test programs; configuring and building need none. Without
# it every test fails at once, saying so.
find_program(APPDETAIL_WINE wine)
if(APPDETAIL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${APPDETAIL_WINE})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR sh -c "echo \"$0: not run: Wine is not installed (scripts/setup)\" >&2 && exit 1")
endif()
