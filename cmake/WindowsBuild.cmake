# Settings for the cross-built Windows programs, read by the top-level
# CMakeLists when the MinGW-w64 toolchain file is in use.

# <windows.h> comes in through MinGW's <GL/gl.h>; keep its min/max macros and
# rarely used parts out of the core's translation units.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)

# Header-only libraries come from the build machine: a folder that holds only
# them keeps the rest of /usr/include (Linux headers) out of the cross build.
set(VANTOLUX_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VANTOLUX_HOST_HEADERS})
foreach(entry glm nlohmann tiny_gltf.h)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing (run scripts/setup-deps)")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${VANTOLUX_HOST_HEADERS}/${entry} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${VANTOLUX_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)

# The C99 printf family (%zu, %llu) instead of msvcrt's. MinGW's gcc still
# checks printf-style format attributes against msvcrt's rules, so format
# checks are left to the native build, which compiles the same sources.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
add_compile_options(-Wno-format)

# The 64-bit Windows ABI keeps the stack 16-byte aligned, but gcc may spill
# 32-byte AVX registers (the wide skinning loop) with aligned moves; the
# assembler turns every aligned vector move into an unaligned one, which is
# as fast on aligned data and never faults.
add_compile_options(-Wa,-muse-unaligned-vector-move)
