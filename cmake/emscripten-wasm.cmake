# WebAssembly with Debian's emscripten (apt-get install emscripten): its own toolchain file,
# plus what Tarnwick's build needs of it. C++ exceptions as WebAssembly exceptions (the default
# turns every throw into an abort); the header-only libraries' CMake packages from the build
# machine (cmake/TarnwickCrossHeaders.cmake puts only their own headers on the include path).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake /usr/share/cmake /usr)
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -include ${CMAKE_CURRENT_LIST_DIR}/EmscriptenCompat.h")
# Memory that grows with a million-draw computation; the real file system under node, for the
# tests that write files; a stack for the deep recursion of GoogleTest's printers.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sTOTAL_STACK=4194304")
