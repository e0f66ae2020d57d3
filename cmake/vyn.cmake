# Helpers that give every source folder the same shape:
#   vyn_library(SOURCES a.cpp b.cpp DEPS vyn_utils_errors ...)
#   vyn_tests(SOURCES a_test.cpp DEPS ...)
# The target of src/common/log is vyn_common_log; its tests are
# vyn_common_log_test. Include paths start at src/.

set(VYN_WARNINGS -Wall -Wextra -Wshadow -Wconversion)
if(VYN_WERROR)
  list(APPEND VYN_WARNINGS -Werror)
endif()

if(VYN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VYN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VYN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

function(vyn_target_name out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${rel}")
  set(${out} vyn_${name} PARENT_SCOPE)
endfunction()

function(vyn_library)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  vyn_target_name(target)
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
    target_compile_options(${target} PRIVATE ${VYN_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

function(vyn_tests)
  if(NOT VYN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  vyn_target_name(target)
  add_executable(${target}_test ${ARG_SOURCES})
  target_compile_options(${target}_test PRIVATE ${VYN_WARNINGS})
  if(TARGET ${target})
    target_link_libraries(${target}_test PRIVATE ${target})
  endif()
  target_link_libraries(${target}_test PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${target}_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  target_compile_definitions(${target}_test PRIVATE
    VYN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VYN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Death tests re-execute the test binary instead of forking it: a fork of a
  # process whose fake servers run threads can inherit a lock held by one of
  # them (the sanitizers' allocator lock, for one) and hang at exit.
  gtest_discover_tests(${target}_test
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "GTEST_DEATH_TEST_STYLE=threadsafe"
    DISCOVERY_TIMEOUT 60)
endfunction()

# g++ 12 at -O2 reports warnings from inside libstdc++ on a few tests that
# are known false positives of that compiler: a string assigned a literal
# seen as an overlapping copy (-Wrestrict), a variant's vector freed "off
# the heap" (-Wfree-nonheap-object), a table of cases holding strings "maybe
# uninitialized", bytes inserted into a vector made from a list of values
# written "out of the bounds" (-Warray-bounds) or read past their end
# (-Wstringop-overread). Only the named warnings are switched off, only for the
# named files, only in optimised builds of g++ 12; Debug builds (those of
# scripts/test, with -Werror) and every other file keep them.
#   vyn_gcc12_false_positives(FILES gateway_test.cpp WARNINGS restrict)
function(vyn_gcc12_false_positives)
  cmake_parse_arguments(ARG "" "" "FILES;WARNINGS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_CXX_COMPILER_VERSION MATCHES "^12\\.")
    return()
  endif()
  set(options)
  foreach(warning IN LISTS ARG_WARNINGS)
    list(APPEND options "$<$<NOT:$<CONFIG:Debug>>:-Wno-${warning}>")
  endforeach()
  set_property(SOURCE ${ARG_FILES} APPEND PROPERTY COMPILE_OPTIONS ${options})
endfunction()
