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

# Resource scripts go through MinGW's windres.
enable_language(RC)

# The program icon is drawn at build time by a script of the project's own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VANTOLUX_ICON ${CMAKE_BINARY_DIR}/resources/vantolux.ico)
add_custom_command(OUTPUT ${VANTOLUX_ICON}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
                   COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/make-icon.py ${VANTOLUX_ICON}
                   DEPENDS ${PROJECT_SOURCE_DIR}/resources/make-icon.py
                   COMMENT "Drawing the program icon")
add_custom_target(vantolux_icon DEPENDS ${VANTOLUX_ICON})

# vantolux_program_info(TARGET FILE_NAME DESCRIPTION): gives a program the icon
# and version information (product "Vantolux", the project's version, its own
# description), which Explorer shows in the file's properties, and the
# application manifest.
function(vantolux_program_info target file_name description)
  set(VANTOLUX_RC_DESCRIPTION "${description}")
  set(VANTOLUX_RC_FILE_NAME "${file_name}")
  get_filename_component(VANTOLUX_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(VANTOLUX_MANIFEST ${PROJECT_SOURCE_DIR}/src/platforms/win32/Program.manifest)
  set(info ${CMAKE_CURRENT_BINARY_DIR}/${target}-info.rc)
  configure_file(${PROJECT_SOURCE_DIR}/src/platforms/win32/ProgramInfo.rc.in ${info} @ONLY)
  set_source_files_properties(${info} PROPERTIES OBJECT_DEPENDS "${VANTOLUX_ICON};${VANTOLUX_MANIFEST}")
  target_sources(${target} PRIVATE ${info})
  # The resource script includes ResourceIds.h from the source tree.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  add_dependencies(${target} vantolux_icon)
endfunction()
