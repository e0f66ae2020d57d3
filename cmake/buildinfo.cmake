# Writes the build keys of vynctl (version, git branch, git commit, build
# date) as a C++ fragment. Runs in script mode at every build:
#   cmake -DVYN_SOURCE_DIR=... -DVYN_PROJECT_VERSION=... -DVYN_OUTPUT=... -P buildinfo.cmake
# The fragment is rewritten only when a key changed, so a build with nothing
# new compiles nothing. A key that git cannot give is "unknown", which the
# version commands read as "not an official build".
#
# The build date is the commit's date (or SOURCE_DATE_EPOCH when set), not
# the wall clock: two builds of the same commit then carry the same keys, and
# an unchanged tree does not recompile at every build.

find_package(Git QUIET)

function(vyn_git out)
  set(value "unknown")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN}
      WORKING_DIRECTORY ${VYN_SOURCE_DIR}
      RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_QUIET
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(rc EQUAL 0 AND NOT text STREQUAL "")
      set(value "${text}")
    endif()
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

vyn_git(git_branch rev-parse --abbrev-ref HEAD)
if(git_branch STREQUAL "HEAD")
  # A detached checkout belongs to no branch the release store knows.
  set(git_branch "unknown")
endif()
vyn_git(git_commit rev-parse --verify HEAD)
if(NOT git_commit MATCHES "^[0-9a-f]+$")
  set(git_commit "unknown")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  vyn_git(epoch log -1 --format=%ct HEAD)
endif()
if(epoch MATCHES "^[0-9]+$")
  # string(TIMESTAMP) reads the epoch from SOURCE_DATE_EPOCH; UTC for a
  # zone designator of "Z".
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP build_date "%Y-%m-%dT%H:%M:%SZ" UTC)
else()
  set(build_date "unknown")
endif()

# A release tag "v1.2.3" on the commit names the version; otherwise the
# project's own version.
vyn_git(described describe --tags --exact-match --match "v[0-9]*" HEAD)
if(described MATCHES "^v([0-9].*)$")
  set(version "${CMAKE_MATCH_1}")
elseif(NOT "${VYN_PROJECT_VERSION}" STREQUAL "")
  set(version "${VYN_PROJECT_VERSION}")
else()
  set(version "unknown")
endif()

# Keys go into C++ string literals: a branch name may hold a quote.
foreach(key version git_branch git_commit build_date)
  string(REPLACE "\\" "\\\\" ${key} "${${key}}")
  string(REPLACE "\"" "\\\"" ${key} "${${key}}")
endforeach()

set(content "// Generated at build time from git; do not edit.
#define VYN_BUILD_VERSION \"${version}\"
#define VYN_BUILD_GIT_BRANCH \"${git_branch}\"
#define VYN_BUILD_GIT_COMMIT \"${git_commit}\"
#define VYN_BUILD_DATE \"${build_date}\"
")
if(EXISTS "${VYN_OUTPUT}")
  file(READ "${VYN_OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${VYN_OUTPUT}" "${content}")
endif()
