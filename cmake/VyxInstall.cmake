# Installation (unless VYX_INSTALL is off): the six shared libraries, their headers under
# include/VyxGraphics/ (included from there as in the source tree:
# "core/nodes/GroupNode.h"), the effect data under share/VyxGraphics/, a CMake
# package (find_package(VyxGraphics)) and a pkg-config file (vyxgraphics.pc).

include(CMakePackageConfigHelpers)

set(VYX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/VyxGraphics)
set(VYX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/VyxGraphics)
set(VYX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VyxGraphics)
# The data folder as seen from the installed libraries, so that an installed
# copy finds its data wherever the prefix is moved to.
file(RELATIVE_PATH VYX_DATADIR_FROM_LIBDIR
  ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_DATADIR}/VyxGraphics)

# Installs the headers of source folders (paths from the repository root). The
# folders are read at install time, so new headers need no edit here.
function(vyx_install_headers)
  if(NOT VYX_INSTALL)
    return()
  endif()
  foreach(dir ${ARGN})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/
      DESTINATION ${VYX_INSTALL_INCLUDEDIR}/${dir}
      COMPONENT Development
      FILES_MATCHING PATTERN "*.h")
  endforeach()
endfunction()

# Installs one of the shared libraries into the package's export set. The
# libraries find each other beside themselves ($ORIGIN).
function(vyx_install_library target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN")
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${VYX_INSTALL_INCLUDEDIR}>)
  if(VYX_INSTALL)
    install(TARGETS ${target} EXPORT VyxGraphicsTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
  endif()
  # The same name as the package's imported target, for hosts that build the
  # library as a subproject.
  add_library(VyxGraphics::${target} ALIAS ${target})
endfunction()

# The data, the package files and the pkg-config file; called once the
# libraries are defined.
function(vyx_install_package)
  if(NOT VYX_INSTALL)
    return()
  endif()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/effects
    DESTINATION ${VYX_INSTALL_DATADIR} COMPONENT Runtime)

  install(EXPORT VyxGraphicsTargets NAMESPACE VyxGraphics::
    DESTINATION ${VYX_INSTALL_CMAKEDIR} COMPONENT Development)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VyxGraphicsConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/VyxGraphicsConfig.cmake
    INSTALL_DESTINATION ${VYX_INSTALL_CMAKEDIR}
    PATH_VARS VYX_INSTALL_INCLUDEDIR VYX_INSTALL_DATADIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/VyxGraphicsConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/VyxGraphicsConfig.cmake
    ${PROJECT_BINARY_DIR}/package/VyxGraphicsConfigVersion.cmake
    DESTINATION ${VYX_INSTALL_CMAKEDIR} COMPONENT Development)

  # The pkg-config file names its prefix relative to its own folder, so that
  # an installed tree can be moved (cmake --install --prefix ...).
  file(RELATIVE_PATH VYX_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" VYX_PC_PREFIX "${VYX_PC_PREFIX}")
  file(RELATIVE_PATH VYX_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
  file(RELATIVE_PATH VYX_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR}/VyxGraphics)
  file(RELATIVE_PATH VYX_PC_DATADIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_DATADIR}/VyxGraphics)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vyxgraphics.pc.in
    ${PROJECT_BINARY_DIR}/package/vyxgraphics.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/vyxgraphics.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endfunction()
