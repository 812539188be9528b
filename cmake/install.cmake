# Installing the filter for other programs: the library and its header (see
# the top level), a pkg-config file and a CMake package configuration.
include(CMakePackageConfigHelpers)

set(HGF_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hgfilter)
install(EXPORT hgfilterTargets NAMESPACE hgfilter:: DESTINATION ${HGF_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/hgfilterConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/hgfilterConfig.cmake
  INSTALL_DESTINATION ${HGF_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hgfilterConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hgfilterConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/hgfilterConfigVersion.cmake
        DESTINATION ${HGF_CMAKE_DIR})

hgf_install_configured(${CMAKE_CURRENT_LIST_DIR}/hgfilter.pc.in ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The host library hgfhost: the CMake package hgfhost (hgfhost::hgfhost) and
# hgfhost.pc, both naming the one installed libhgfhost.a.
set(HGF_HOST_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hgfhost)
install(EXPORT hgfhostTargets NAMESPACE hgfhost:: DESTINATION ${HGF_HOST_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/hgfhostConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/hgfhostConfig.cmake
  INSTALL_DESTINATION ${HGF_HOST_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hgfhostConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hgfhostConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/hgfhostConfigVersion.cmake
        DESTINATION ${HGF_HOST_CMAKE_DIR})
hgf_install_configured(${CMAKE_CURRENT_LIST_DIR}/hgfhost.pc.in ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
