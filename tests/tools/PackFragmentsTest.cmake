# The fragment-library packer on good and bad inputs: a good set packs, a
# file that is not a fragment or two files of one fragment fail the run and
# leave the library that was there as it was.
#
# cmake -DPACKER=<pack_fragments> -DWORK_DIR=<scratch folder> -DSOURCE_DIR=<source tree> -P PackFragmentsTest.cmake

foreach(var PACKER WORK_DIR SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PackFragmentsTest: ${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(FRAGMENTS ${SOURCE_DIR}/data/fragments/VyxFragmentsLibrary)
set(LIBRARY ${WORK_DIR}/Test.vyxf)

# Runs the packer; `expected` is "pass" or "fail".
function(pack what expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VYX_DATA_DIR=${SOURCE_DIR}/data ASAN_OPTIONS=detect_leaks=0
      ${PACKER} ${LIBRARY} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "pass" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "PackFragmentsTest: ${what} failed (${rc})\n${out}\n${err}")
  elseif(expected STREQUAL "fail" AND rc EQUAL 0)
    message(FATAL_ERROR "PackFragmentsTest: ${what} was packed\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ${expected}ed as expected")
endfunction()

pack("two fragments" pass ${FRAGMENTS}/VE_PreDepth_Fragment.xml ${FRAGMENTS}/shadowerPCF4.xml)
if(NOT EXISTS ${LIBRARY})
  message(FATAL_ERROR "PackFragmentsTest: no library was written")
endif()
file(SHA256 ${LIBRARY} before)

file(WRITE ${WORK_DIR}/broken.xml "<fragment name=\"Broken\" type=\"ScriptFragment\"><properties>")
pack("a file that is not a fragment" fail ${FRAGMENTS}/shadowerPCF4.xml ${WORK_DIR}/broken.xml)
pack("a missing file" fail ${WORK_DIR}/missing.xml)
file(COPY ${FRAGMENTS}/shadowerPCF4.xml DESTINATION ${WORK_DIR}/copy)
pack("two files of one fragment" fail ${FRAGMENTS}/shadowerPCF4.xml ${WORK_DIR}/copy/shadowerPCF4.xml)

file(SHA256 ${LIBRARY} after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "PackFragmentsTest: a failed run changed the library")
endif()
if(EXISTS ${LIBRARY}.partial)
  message(FATAL_ERROR "PackFragmentsTest: a failed run left its partial library")
endif()
