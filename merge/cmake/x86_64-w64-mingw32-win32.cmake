# The MinGW toolchain of ../../cmake with the win32-thread runtime, for the release: the posix
# runtime's thread library imports GetTickCount64, which Windows before Vista lacks.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/x86_64-w64-mingw32.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
