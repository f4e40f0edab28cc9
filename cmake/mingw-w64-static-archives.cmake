# Included after project() by the MinGW-w64 toolchain file: find_library picks
# static archives only. System import libraries (libws2_32.a, ...) also end in
# .a, so they are still found.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
