# Installing the filter for other programs: the library and its header (see
# the top level), a pkg-config file and a CMake package configuration.
include(CMakePackageConfigHelpers)

set(HGF_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hgfilter)
install(EXPORT hgfilterTargets NAMESPACE hgfilter:: DESTINATION ${HGF_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/hgfilterConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/hgfilterConfig.cmake
  INSTALL_DESTINATION ${HGF_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hgfilterConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hgfilterConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/hgfilterConfigVersion.cmake
        DESTINATION ${HGF_CMAKE_DIR})

# The prefix is written when installing, so that --prefix is honoured.
configure_file(${CMAKE_CURRENT_LIST_DIR}/hgfilter.pc.in ${CMAKE_CURRENT_BINARY_DIR}/hgfilter.pc.in2 @ONLY)
install(CODE "
  file(READ \"${CMAKE_CURRENT_BINARY_DIR}/hgfilter.pc.in2\" pc)
  string(REPLACE \"${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}\" pc \"\${pc}\")
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/hgfilter.pc\" \"\${pc}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/hgfilter.pc\")
")
