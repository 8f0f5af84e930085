# Packs the release archives: the Windows program with the player's guide in
# CRLF, and the Linux program with the same guide in LF. Run as a script:
#
#   cmake -DVERSION=1.0 -DSOURCE_DIR=... -DOUT=... -DLINUX_TOOL=...
#         -DLINUX_NAME=linux-x86_64 [-DWIN32_EXE=...] -P dist.cmake
#
# Without WIN32_EXE only the Linux archive is made, and it says so.
cmake_minimum_required(VERSION 3.16)

foreach(required VERSION SOURCE_DIR OUT LINUX_TOOL LINUX_NAME)
  if(NOT ${required})
    message(FATAL_ERROR "dist.cmake needs -D${required}=...")
  endif()
endforeach()

# Packs the files given after `format` from `stage` into OUT/`archive`, with
# the members at the top. `mode` is cmake -E tar's: "czf" for gzip.
function(pack stage archive mode format)
  file(REMOVE "${OUT}/${archive}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar ${mode} "${OUT}/${archive}"
            --format=${format} ${ARGN}
    WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not make ${OUT}/${archive}")
  endif()
  message(STATUS "Made ${OUT}/${archive}")
endfunction()

set(guide "${SOURCE_DIR}/dist/README.txt.in")
set(release_version "${VERSION}")  # the guide's placeholder
set(name "quorvandelish-${VERSION}")

set(stage "${OUT}/stage/${LINUX_NAME}")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
configure_file("${guide}" "${stage}/README.txt" @ONLY NEWLINE_STYLE UNIX)
file(COPY "${LINUX_TOOL}" DESTINATION "${stage}")
get_filename_component(tool_name "${LINUX_TOOL}" NAME)
pack("${stage}" "${name}-${LINUX_NAME}.tar.gz" czf gnutar "${tool_name}"
     README.txt)

if(WIN32_EXE)
  set(stage "${OUT}/stage/win32")
  file(REMOVE_RECURSE "${stage}")
  file(MAKE_DIRECTORY "${stage}")
  configure_file("${guide}" "${stage}/README.txt" @ONLY NEWLINE_STYLE CRLF)
  file(COPY "${WIN32_EXE}" DESTINATION "${stage}")
  pack("${stage}" "${name}-win32.zip" cf zip quorvandelish.exe README.txt)
else()
  message(STATUS "Skipping the Windows archive: no Windows build "
                 "(i686-w64-mingw32-g++-posix is not installed).")
endif()
file(REMOVE_RECURSE "${OUT}/stage")
