# Toolchain for Windows on x86_64 with MinGW-w64 (Debian's posix-thread compilers, so std::thread
# works): every program statically linked, so an .exe runs with nothing beside it; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HAOMA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HAOMA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HAOMA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${HAOMA_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HAOMA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
