# The MinGW toolchain of ../../cmake with the win32-thread runtime: a program linked with it needs
# nothing newer than Windows 2000 (the posix runtime's thread library imports GetTickCount64).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/i686-w64-mingw32.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
