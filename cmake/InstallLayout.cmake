# Where `cmake --install` puts the programs, relative to the prefix (the
# package installs to /usr). The bare runtime is a program no user starts by
# hand: it lives in a folder of its own, where vantolux-pack --saver finds it.
set(VANTOLUX_INSTALL_BINDIR bin)
set(VANTOLUX_INSTALL_RUNTIMEDIR lib/vantolux)
if(WIN32)
  set(VANTOLUX_RUNTIME_FILE vantolux.scr)
else()
  set(VANTOLUX_RUNTIME_FILE vantolux)
endif()
