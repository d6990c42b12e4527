# 32-bit Windows with Debian's mingw-w64 (posix thread model, so the tests and
# the simulator can use the C++ standard library's threads), run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZU_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZU_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZU_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZU_MINGW_PREFIX}-windres)
set(CMAKE_AR ${ZU_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZU_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${ZU_MINGW_PREFIX}-objdump CACHE FILEPATH "")
set(CMAKE_DLLTOOL ${ZU_MINGW_PREFIX}-dlltool CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${ZU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtimes (libgcc, libstdc++, winpthread) go into every module, so the
# DLL and the test programs need only the system DLLs of Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

find_program(ZU_WINE NAMES wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZU_WINE})
