# Cross-compiles for 64-bit Windows with Debian's MinGW-w64.
#
# The posix thread model compilers are used because the win32 model has no
# std::thread. Everything is linked statically (libgcc, libstdc++,
# winpthread, and the libraries from the dependency cache) so an executable
# imports nothing beyond the DLLs that come with Windows.
#
# Libraries are looked up in the MinGW sysroot and in the dependency cache that
# scripts/build-windows-deps fills: -DVANTOLUX_WIN64_DEPS=..., else the
# VANTOLUX_WIN64_DEPS environment variable, else ${XDG_CACHE_HOME:-~/.cache}/vantolux/win64-deps.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTOLUX_MINGW_TRIPLET x86_64-w64-mingw32)
set(VANTOLUX_MINGW_SYSROOT /usr/${VANTOLUX_MINGW_TRIPLET})

set(CMAKE_C_COMPILER ${VANTOLUX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTOLUX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTOLUX_MINGW_TRIPLET}-windres)

if(NOT VANTOLUX_WIN64_DEPS)
  if(DEFINED ENV{VANTOLUX_WIN64_DEPS} AND NOT "$ENV{VANTOLUX_WIN64_DEPS}" STREQUAL "")
    set(VANTOLUX_WIN64_DEPS "$ENV{VANTOLUX_WIN64_DEPS}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(VANTOLUX_WIN64_DEPS "$ENV{XDG_CACHE_HOME}/vantolux/win64-deps")
  else()
    set(VANTOLUX_WIN64_DEPS "$ENV{HOME}/.cache/vantolux/win64-deps")
  endif()
endif()
# try_compile projects read this file again; hand them the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTOLUX_WIN64_DEPS)

set(CMAKE_FIND_ROOT_PATH ${VANTOLUX_WIN64_DEPS} ${VANTOLUX_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the Windows .pc files only, never the native ones.
set(ENV{PKG_CONFIG_LIBDIR} "${VANTOLUX_WIN64_DEPS}/lib/pkgconfig:${VANTOLUX_MINGW_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# The Windows platform module, loaded after this file, prefers import libraries
# (libz.dll.a over libz.a); that would make the program depend on the DLL.
# A project include runs after it and restores the preference for archives.
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static-archives.cmake")
