# Install-time half of vantolux_hack(): packs the sample with the installed
# vantolux-pack and runtime into the hack folder, with its XScreenSaver
# description, and lists both in the install manifest.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(hack ${root}/libexec/xscreensaver/${hack_name})
set(description ${root}/share/xscreensaver/config/${hack_name}.xml)
file(MAKE_DIRECTORY ${root}/libexec/xscreensaver ${root}/share/xscreensaver/config)
message(STATUS "Packing: ${hack}")
execute_process(COMMAND ${root}/${hack_bindir}/vantolux-pack ${hack_source} -o ${hack} --saver
                        --xscreensaver-config ${description} ${hack_options}
                RESULT_VARIABLE packed ERROR_VARIABLE problems)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "could not pack ${hack_source} into ${hack}:\n${problems}")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${hack} ${description})
