# Source discovery: every folder's sources are picked up by glob, so adding a
# file needs no edit here. CONFIGURE_DEPENDS re-runs the glob at build time.
function(vyx_glob_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  # A target needs at least one source while its folders are still empty.
  if(NOT result)
    set(empty ${CMAKE_BINARY_DIR}/generated/${out}_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// no sources yet\n")
    endif()
    set(result ${empty})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# How test code compiles, in every build: at -O1 (it calls into the optimized
# library, and optimizing the test bodies at -O2 took a quarter more compile
# time), and, in a sanitized build, without the sanitizers' instrumentation:
# the library under test is instrumented, the test code is compiled exactly
# as in the normal build (warnings as errors when VYX_TEST_WARNINGS_AS_ERRORS
# says the normal build has them), so the compiler cache serves a sanitized
# build's tests from the normal build. Instrumented test code took four times
# as long to compile and half of the sanitized build's time.
# VYX_INSTRUMENT_TESTS instruments the test code too: ThreadSanitizer needs
# it (tools/tsan.sh), since it must see the atomics and locks test code
# shares with the library's threads.
function(vyx_test_compile_options target)
  if(VYX_SANITIZE AND NOT VYX_INSTRUMENT_TESTS)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options)
      list(REMOVE_ITEM options ${VYX_SANITIZE_COMPILE_OPTIONS})
      set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options})
    endif()
    if(VYX_TEST_WARNINGS_AS_ERRORS AND NOT VYX_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()

# One GoogleTest binary per test folder. `libs` are what it links.
function(vyx_add_test_folder dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} vyx_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  vyx_test_compile_options(${name})
  # VYX_TEST_OUTPUT_DIR, found at run time (tests/support/TestOutputDir.h).
  target_compile_options(${name} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/tests/support/TestOutputDir.h")
  target_compile_definitions(${name} PRIVATE VYX_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES TIMEOUT 600)
endfunction()
