# Installs the current build into a fresh prefix, builds the host of host/
# against it (through find_package and through pkg-config; it calls every
# installed library) and runs it: once
# with the installed data folder, once pointed at another one by VYX_DATA_DIR.
#
# cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch folder> -DLIBDIR=<lib> \
#       -DGENERATOR=<generator> -DCXX=<compiler> \
#       [-DSANITIZE=<sanitizers the libraries are built with>] -P InstallTest.cmake

foreach(var BUILD_DIR WORK_DIR LIBDIR GENERATOR CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "InstallTest: ${var} is not set")
  endif()
endforeach()
set(HOST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/host)
set(PREFIX ${WORK_DIR}/prefix)
set(DATA ${PREFIX}/share/VyxGraphics)

# Runs a command; stops the test with its output when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "InstallTest: ${what} failed (${rc})\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

# Builds a host. A compiler that fails without a word (killed by the machine,
# not refusing the code) gets one more try, and the test says so; a failure
# the compiler explains stops the test at once.
function(build_host what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 AND NOT "${out}${err}" MATCHES "error|Error")
    message(STATUS "${what}: the compiler stopped (${rc}) and said nothing; once more:\n${out}\n${err}")
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "InstallTest: ${what} failed (${rc})\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

# What the package promises is where it says.
foreach(file
    ${LIBDIR}/libVyxGraphics.so ${LIBDIR}/libVyxDevices.so ${LIBDIR}/libVyxObjects.so
    ${LIBDIR}/libVyxStorage.so ${LIBDIR}/libVyxData.so ${LIBDIR}/libVyxArchive.so
    ${LIBDIR}/libVyxQxStylization.so
    ${LIBDIR}/cmake/VyxGraphics/VyxGraphicsConfig.cmake
    ${LIBDIR}/cmake/VyxGraphics/VyxGraphicsConfigVersion.cmake
    ${LIBDIR}/cmake/VyxGraphics/VyxGraphicsTargets.cmake
    ${LIBDIR}/pkgconfig/vyxgraphics.pc
    include/VyxGraphics/library/GFXToolkit.h
    include/VyxGraphics/core/nodes/GroupNode.h
    include/VyxGraphics/platform/devices/system/Sys.h
    include/VyxGraphics/platform/objects/model/ObjModel.h
    include/VyxGraphics/platform/os/OS.h
    share/VyxGraphics/effects/VirtualDeviceGL4/Stock_Solid.vyxfx)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "InstallTest: ${file} is not installed")
  endif()
endforeach()

# The host through the CMake package. VYX_DATA_DIR is unset so that the
# installed library has to find its data by itself. The hosts are compiled
# without the compiler cache: one source each, and one tool less that can fail.
# Libraries built with sanitizers need their runtime linked into the host.
set(sanitize_flags)
set(sanitize_options)
if(SANITIZE)
  set(sanitize_flags -fsanitize=${SANITIZE})
  set(sanitize_options -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()
run("configure host" ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host-build -G ${GENERATOR}
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_PREFIX_PATH=${PREFIX} ${sanitize_options})
build_host("build host" ${CMAKE_COMMAND} --build ${WORK_DIR}/host-build --verbose)
set(host ${WORK_DIR}/host-build/install_host)
run("run host" ${CMAKE_COMMAND} -E env --unset=VYX_DATA_DIR ${host} ${PREFIX} ${DATA})

# Another data folder, named by the environment.
file(COPY ${DATA}/effects DESTINATION ${WORK_DIR}/other-data)
run("run host on another data folder" ${CMAKE_COMMAND} -E env VYX_DATA_DIR=${WORK_DIR}/other-data
  ${host} ${PREFIX} ${WORK_DIR}/other-data)

# The same host through pkg-config.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs vyxgraphics
  RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "InstallTest: pkg-config vyxgraphics failed\n${err}")
endif()
execute_process(COMMAND ${PKG_CONFIG} --variable=libdir vyxgraphics
  OUTPUT_VARIABLE pc_libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(flags UNIX_COMMAND "${flags}")
build_host("build host with pkg-config" ${CXX} -std=c++20 ${sanitize_flags} -o ${WORK_DIR}/install_host_pc
  ${HOST_SOURCE}/main.cpp ${flags} -ldl -Wl,-rpath,${pc_libdir})
run("run host built with pkg-config" ${CMAKE_COMMAND} -E env --unset=VYX_DATA_DIR
  ${WORK_DIR}/install_host_pc ${PREFIX} ${DATA})
