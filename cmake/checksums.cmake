# The release's list of files, kept in DIR/.release-files: MODE=start
# removes what the last `make dist` made there, so that no file of an
# earlier run is taken for this one's; at the end, DIR/SHA256SUMS is
# written for exactly the files this run made, as `sha256sum -c` reads it
# (the hash, two blanks, the name, in name order), and a release that lacks
# one of its three files says so.
#
#   cmake -DDIR=... [-DMODE=start] -P checksums.cmake
cmake_minimum_required(VERSION 3.18)

set(list "${DIR}/.release-files")
set(made "")
if(EXISTS "${list}")
  file(STRINGS "${list}" made)
endif()

if(MODE STREQUAL "start")
  foreach(name IN LISTS made)
    file(REMOVE "${DIR}/${name}")
  endforeach()
  file(REMOVE "${list}" "${DIR}/SHA256SUMS")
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

set(lacking "")
foreach(kind "Windows zip:\\.zip$" "Linux tarball:\\.tar\\.gz$"
             "Debian package:\\.deb$")
  string(REGEX REPLACE ":.*" "" what "${kind}")
  string(REGEX REPLACE "^[^:]*:" "" pattern "${kind}")
  set(found "${made}")
  list(FILTER found INCLUDE REGEX "${pattern}")
  if(NOT found)
    list(APPEND lacking "${what}")
  endif()
endforeach()
if(lacking)
  string(REPLACE ";" ", " lacking "${lacking}")
  message("This release is not whole: it has no ${lacking} (see the "
          "messages above).")
endif()
