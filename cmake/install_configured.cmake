# hgf_install_configured(TEMPLATE DESTINATION [PROGRAM])
# Installs TEMPLATE, named without its ".in", into DESTINATION with its
# @VAR@ references filled in.  Paths under the configured prefix are
# rewritten to the prefix given when installing, so that
# cmake --install --prefix DIR writes files that name DIR.
function(hgf_install_configured template destination)
  cmake_parse_arguments(ARG "PROGRAM" "" "" ${ARGN})
  get_filename_component(name ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  set(staged ${CMAKE_CURRENT_BINARY_DIR}/${name}.staged)
  configure_file(${template} ${staged} @ONLY)
  set(chmod "")
  if(ARG_PROGRAM)
    set(chmod "file(CHMOD \"\${target}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)")
  endif()
  install(CODE "
    file(READ \"${staged}\" text)
    string(REPLACE \"${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
    message(STATUS \"Installing: \${target}\")
    file(WRITE \"\${target}\" \"\${text}\")
    ${chmod}
  ")
endfunction()
