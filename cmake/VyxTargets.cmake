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

# One GoogleTest binary per test folder. `libs` are what it links.
function(vyx_add_test_folder dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test code is compiled at -O1: it calls into the optimized library, and
  # optimizing the test bodies at -O2 took a quarter more compile time.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  target_compile_definitions(${name} PRIVATE
    VYX_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
    VYX_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES TIMEOUT 600)
endfunction()
