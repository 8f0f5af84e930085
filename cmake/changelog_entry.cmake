# Stops `make dist` before it packs anything where CHANGELOG has no entry
# for the version being released, whose date the release files carry, or
# where SOURCE_DATE_EPOCH is not a time.
#
#   cmake -DSOURCE_DIR=... [-DVERSION=...] -P changelog_entry.cmake
cmake_minimum_required(VERSION 3.18)

if(NOT DEFINED VERSION)
  file(STRINGS "${SOURCE_DIR}/CMakeLists.txt" project_line
       REGEX "^project\\(quorvandelish VERSION ")
  string(REGEX REPLACE "^project\\(quorvandelish VERSION ([^ )]+).*" "\\1"
         VERSION "${project_line}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake")
# A SOURCE_DATE_EPOCH that is not a time is refused here too, up front.
source_date_epoch("${SOURCE_DIR}" "${VERSION}" builder_epoch)
changelog_epoch("${SOURCE_DIR}/CHANGELOG" "${VERSION}" epoch)
if(epoch STREQUAL "")
  message(FATAL_ERROR
          "CHANGELOG has no entry for version ${VERSION}, so no release "
          "is made: add one, \"quorvandelish (${VERSION}) unstable; "
          "urgency=medium\" with its changes and a dated \" -- \" line, "
          "as dch writes it.")
endif()
