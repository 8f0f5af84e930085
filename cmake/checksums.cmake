# The release's list of files, kept in DIR/.release-files: MODE=start
# removes what the last `make dist` made there, so that no file of an
# earlier run is taken for this one's. MODE=skip records, in
# DIR/.release-skipped, why a step made no file (SKIPPED="WHAT: WHY"). At
# the end, DIR/SHA256SUMS is written for exactly the files this run made,
# as `sha256sum -c` reads it (the hash, two blanks, the name, in name
# order), and a release that lacks one of its five files fails, naming
# each file it lacks and why.
#
#   cmake -DDIR=... [-DMODE=start|skip [-DSKIPPED=...]] -P checksums.cmake
cmake_minimum_required(VERSION 3.18)

set(list "${DIR}/.release-files")
set(skipped_list "${DIR}/.release-skipped")
set(made "")
if(EXISTS "${list}")
  file(STRINGS "${list}" made)
endif()

if(MODE STREQUAL "start")
  foreach(name IN LISTS made)
    file(REMOVE "${DIR}/${name}")
  endforeach()
  file(REMOVE "${list}" "${skipped_list}" "${DIR}/SHA256SUMS")
  return()
endif()
if(MODE STREQUAL "skip")
  file(MAKE_DIRECTORY "${DIR}")
  file(APPEND "${skipped_list}" "${SKIPPED}\n")
  return()
endif()

list(REMOVE_DUPLICATES made)
list(SORT made)
set(sums "")
foreach(name IN LISTS made)
  file(SHA256 "${DIR}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${DIR}/SHA256SUMS" "${sums}")
# Readable by all, whatever the builder's umask, as the files it lists.
execute_process(COMMAND chmod 0644 "${DIR}/SHA256SUMS")
message(STATUS "Made ${DIR}/SHA256SUMS")

set(skipped "")
if(EXISTS "${skipped_list}")
  file(STRINGS "${skipped_list}" skipped)
endif()
set(lacking "")
foreach(kind "Windows zip:-win32\\.zip$"
             "Linux tarball for x86_64:-linux-x86_64\\.tar\\.gz$"
             "Debian package for amd64:_amd64\\.deb$"
             "Linux tarball for aarch64:-linux-aarch64\\.tar\\.gz$"
             "Debian package for arm64:_arm64\\.deb$")
  string(REGEX REPLACE ":.*" "" what "${kind}")
  string(REGEX REPLACE "^[^:]*:" "" pattern "${kind}")
  set(found "${made}")
  list(FILTER found INCLUDE REGEX "${pattern}")
  if(NOT found)
    set(why "no step of this run made it (see the messages above)")
    foreach(line IN LISTS skipped)
      if(line MATCHES "^${what}: (.*)$")
        set(why "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    string(APPEND lacking "\n  ${what}: ${why}")
  endif()
endforeach()
if(lacking)
  message(FATAL_ERROR "This release is not whole. It has no${lacking}")
endif()
