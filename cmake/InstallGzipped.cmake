# nolt_install_gzipped(<file> <destination> [<name>])
# Installs the file compressed as Debian wants documentation and manual pages:
# gzip at its best, without a name or time stamp in the header, so every build
# of the same text gives the same bytes. Compressed while configuring; an edit
# of the file configures again.
function(nolt_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  if(ARGC GREATER 2)
    set(name ${ARGV2})
  endif()
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  execute_process(COMMAND gzip -9 -n -c ${file} OUTPUT_FILE ${compressed} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()
