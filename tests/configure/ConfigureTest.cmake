# Configurations a new user meets, each in a scratch folder (nothing is built):
#
# after_install  the README's install configuration (tests, benchmarks and
#                examples off) in a folder, then the test command's configure
#                (tools/configure.sh) in the same folder: the cached OFFs must
#                not survive, so the tests and the example host are built.
# as_subproject  a host that brings the library in with add_subdirectory, sets
#                no build type and turns VYX_INSTALL off: the library is built
#                optimised, the host's own sources as the host asked, and the
#                host's install holds nothing of the library.
#
# cmake -DCASE=<case> -DSOURCE_DIR=<source tree> -DWORK_DIR=<scratch folder>
#       -DGENERATOR=<generator> -DCXX=<compiler> -P ConfigureTest.cmake

foreach(var CASE SOURCE_DIR WORK_DIR GENERATOR CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ConfigureTest: ${var} is not set")
  endif()
endforeach()

# Runs a command; stops the test with its output when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ConfigureTest: ${what} failed (${rc})\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

function(fail what)
  message(FATAL_ERROR "ConfigureTest: ${what}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(build ${WORK_DIR}/build)

if(CASE STREQUAL "after_install")
  run("install configuration" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${WORK_DIR}/prefix
    -DVYX_BUILD_TESTS=OFF -DVYX_BUILD_BENCHMARKS=OFF -DVYX_BUILD_EXAMPLES=OFF)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target help
    OUTPUT_VARIABLE targets_before ERROR_QUIET)
  string(FIND "${targets_before}" "test_core" at)
  if(NOT at EQUAL -1)
    fail("the install configuration builds the tests")
  endif()

  run("test command's configure" bash ${SOURCE_DIR}/tools/configure.sh ${build} -DCMAKE_CXX_COMPILER=${CXX})
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target help
    OUTPUT_VARIABLE targets ERROR_QUIET)
  foreach(target test_core test_serialization scene_to_png bench_pipeline_pass)
    string(FIND "${targets}" "${target}" at)
    if(at EQUAL -1)
      fail("${target} is not built after the test command's configure")
    endif()
  endforeach()
  # The tests CTest knows without building anything: those that are not
  # discovered from a test binary.
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N -R "^(install_package|configure_)"
    WORKING_DIRECTORY ${build} OUTPUT_VARIABLE listed ERROR_QUIET)
  string(REGEX MATCH "Total Tests: ([0-9]+)" found "${listed}")
  if(NOT CMAKE_MATCH_1 GREATER_EQUAL 3)
    fail("ctest lists no tests after the test command's configure:\n${listed}")
  endif()
elseif(CASE STREQUAL "as_subproject")
  set(host ${WORK_DIR}/host)
  file(WRITE ${host}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(SubprojectHost LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
add_subdirectory(\"${SOURCE_DIR}\" vyx)
add_executable(sub_host main.cpp)
target_link_libraries(sub_host PRIVATE VyxGraphics::VyxGraphics)
")
  file(WRITE ${host}/main.cpp "#include \"library/GFXToolkit.h\"
int main() { return Vyx::Graphics::GFXToolkit::Initialize() && Vyx::Graphics::GFXToolkit::Shutdown() ? 0 : 1; }
")
  run("configure the host" ${CMAKE_COMMAND} -S ${host} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVYX_INSTALL=OFF)
  file(STRINGS ${build}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
  if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=")
    fail("the host's build type was changed: ${build_type}")
  endif()

  file(READ ${build}/compile_commands.json commands)
  string(REGEX MATCH "\"command\": \"[^\"]*core/nodes/GroupNode.cpp\"" library_command "${commands}")
  string(REGEX MATCH "\"command\": \"[^\"]*host/main.cpp\"" host_command "${commands}")
  if(NOT library_command OR NOT host_command)
    fail("no compile command for the library or for the host")
  endif()
  string(FIND "${library_command}" " -O2 " at)
  if(at EQUAL -1)
    fail("the library is not optimised: ${library_command}")
  endif()
  string(FIND "${host_command}" " -O" at)
  if(NOT at EQUAL -1)
    fail("the host's own sources took the library's build type: ${host_command}")
  endif()

  # Nothing of the library is built, so an install that named it would fail.
  run("install the host" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/prefix)
  file(GLOB_RECURSE installed ${WORK_DIR}/prefix/*)
  if(installed)
    fail("the host's install holds the library: ${installed}")
  endif()
else()
  message(FATAL_ERROR "ConfigureTest: unknown case ${CASE}")
endif()
