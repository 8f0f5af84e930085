# What a release holds and how it is packed: the players' guides, the manual
# page, the install rules, CPack's settings and `make dist`. Included by the
# top CMakeLists.txt once the programs are defined.

# The release files carry this time instead of the build's (see there).
include(cmake/source_date_epoch.cmake)
source_date_epoch(${PROJECT_SOURCE_DIR} ${release_version} source_date_epoch)
set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/CHANGELOG)
string(TIMESTAMP manual_date "%Y-%m-%d" UTC)
if(MINGW)
  # The linker stamps the PE header with SOURCE_DATE_EPOCH instead of now.
  set_property(TARGET quorvandelish PROPERTY RULE_LAUNCH_LINK
               "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch}")
endif()

# What `make install`, the .deb and the release archives hold, one
# component a file: CPack adds components in name order, and a directory
# of one file lists the same on every file system.
include(GNUInstallDirs)

# The player's guide for one package: README.txt.in with the parts that
# differ (how the program is started, what the package holds) taken from
# dist/guide-VARIANT.cmake.
function(make_guide variant out newline)
  set(guide_outside "")
  set(guide_frame "")
  include(${PROJECT_SOURCE_DIR}/dist/guide-${variant}.cmake)
  foreach(part guide_package guide_check guide_start guide_missing
               guide_destination guide_windows guide_outside guide_sorting
               guide_frame)
    check_text_names("${${part}}" "dist/guide-${variant}.cmake (${part})")
    string(CONFIGURE "${${part}}" ${part} @ONLY)
  endforeach()
  # These two stand at the end of a line of their own when there are any.
  foreach(part guide_missing guide_destination)
    if(NOT ${part} STREQUAL "")
      set(${part} "\n${${part}}")
    endif()
  endforeach()
  string(LENGTH "Quorvandelish ${release_version}" title_length)
  string(REPEAT "=" ${title_length} guide_title_rule)
  set(template ${PROJECT_SOURCE_DIR}/dist/README.txt.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template})
  file(READ ${template} text)
  check_text_names("${text}" "dist/README.txt.in")
  string(CONFIGURE "${text}" text @ONLY)
  # Every line end, the parts' too: configure_file's NEWLINE_STYLE would
  # leave those of the parts as they are.
  if(newline STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${out} "${text}")
  endif()
endfunction()

# The copyright file as a player reads it, for the zip and the tarball:
# the terms of dist/copyright, the one source, without the machine-readable
# fields that Debian's tools read in the .deb's copy.
function(make_copyright_prose out newline)
  set(source ${PROJECT_SOURCE_DIR}/dist/copyright)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines ENCODING UTF-8)
  set(name "")
  set(contact "")
  set(terms "")
  set(in_terms FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Upstream-Name: (.*)$")
      set(name "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Upstream-Contact: (.*)$")
      set(contact "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^License: ")
      set(in_terms TRUE)
    elseif(in_terms AND line STREQUAL " .")
      string(APPEND terms "\n")
    elseif(in_terms AND line MATCHES "^ (.*)$")
      string(APPEND terms "${CMAKE_MATCH_1}\n")
    else()
      set(in_terms FALSE)
    endif()
  endforeach()
  if(name STREQUAL "" OR contact STREQUAL "" OR terms STREQUAL "")
    message(FATAL_ERROR "dist/copyright has no Upstream-Name, "
                        "Upstream-Contact or License text to show players")
  endif()
  string(LENGTH "${name}" length)
  string(REPEAT "=" ${length} rule)
  set(text "${name}\n${rule}\n\n${terms}\nContact: ${contact}\n")
  if(newline STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE ${out} "${text}")
endfunction()

if(WIN32)
  make_guide(windows ${generated}/README.txt CRLF)
  install(TARGETS quorvandelish RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${generated}/README.txt DESTINATION . COMPONENT guide)
  # Windows' own editors want CRLF line ends, and Explorer an extension to
  # open it with one.
  make_copyright_prose(${generated}/COPYRIGHT.txt CRLF)
  install(FILES ${generated}/COPYRIGHT.txt DESTINATION . COMPONENT copyright)
  set(release_components copyright guide program)
  set(release_name quorvandelish-${release_version}-win32)
  set(release_generators ZIP)
else()
  # The processor the Linux build is for, as its guides name it, with the
  # oldest kernel its C library runs on, and as Debian names it.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(guide_processor "64-bit ARM")
    set(guide_kernel 3.7)
    set(deb_architecture arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(guide_processor "64-bit x86")
    set(guide_kernel 3.2)
    set(deb_architecture amd64)
  else()
    message(FATAL_ERROR "No release for Linux on ${CMAKE_SYSTEM_PROCESSOR}: "
                        "cmake/packaging.cmake names the processors it "
                        "packs for")
  endif()
  # The processor as uname -m names it, and the tarball, as its guide's
  # check of the download names it.
  set(guide_machine ${CMAKE_SYSTEM_PROCESSOR})
  set(guide_tarball
      quorvandelish-${release_version}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz)
  make_guide(installed ${generated}/README.txt LF)
  make_guide(tarball ${generated}/tarball/README.txt LF)
  # What changed in each version, as Debian's tools read it.
  add_custom_command(OUTPUT ${generated}/changelog.gz
                     COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/CHANGELOG
                             > ${generated}/changelog.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG VERBATIM)
  # The banner's rows for the manual's example, centred as the banner
  # centres them, from the same texts.
  function(manual_row text out)
    string(LENGTH "${text}" length)
    math(EXPR left "(40 - ${length}) / 2")
    math(EXPR right "40 - ${length} - ${left}")
    string(REPEAT " " ${left} left)
    string(REPEAT " " ${right} right)
    string(REPLACE "-" "\\-" text "${text}")
    set(${out} "\\*[qv-v]${left}${text}${right}\\*[qv-v]" PARENT_SCOPE)
  endfunction()
  manual_row("${text_title}${release_version}" manual_title_row)
  foreach(name credit contact games warranty instruction)
    manual_row("${text_${name}}" manual_${name}_row)
  endforeach()
  manual_row("" manual_empty_row)
  file(READ dist/quorvandelish.1.in manual_source)
  check_text_names("${manual_source}" "dist/quorvandelish.1.in")
  # The command each page gives: the name, where the .deb or make install
  # put the program on the PATH; in the tarball's own page, the path of the
  # program the tarball unpacked in the home folder.
  set(manual_command quorvandelish)
  set(manual_where "")
  configure_file(dist/quorvandelish.1.in ${generated}/quorvandelish.1 @ONLY)
  set(manual_command "\\%~/quorvandelish\\-${release_version}\\-linux\\-")
  string(APPEND manual_command "${CMAKE_SYSTEM_PROCESSOR}/quorvandelish")
  set(manual_where ", with this tarball unpacked in the home folder")
  configure_file(dist/quorvandelish.1.in ${generated}/tarball/quorvandelish.1
                 @ONLY)
  # -n: no name or time in the header, so the same page packs the same.
  add_custom_command(OUTPUT ${generated}/quorvandelish.1.gz
                     COMMAND gzip -9 -n -k -f ${generated}/quorvandelish.1
                     DEPENDS ${generated}/quorvandelish.1 VERBATIM)
  add_custom_target(manual ALL DEPENDS ${generated}/quorvandelish.1.gz
                                      ${generated}/changelog.gz)
  install(TARGETS quorvandelish RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT program)
  install(FILES ${generated}/README.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT guide)
  install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT changelog)
  install(FILES ${generated}/quorvandelish.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
  install(FILES dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT copyright)
  # The tarball holds the program, its guide and the manual page in one
  # folder.
  if(static_program)
    set(tarball_program ${static_program})
  else()
    set(tarball_program quorvandelish)
  endif()
  install(TARGETS ${tarball_program} RUNTIME DESTINATION .
          COMPONENT tarball-program EXCLUDE_FROM_ALL)
  make_copyright_prose(${generated}/tarball/COPYRIGHT LF)
  install(FILES ${generated}/tarball/COPYRIGHT DESTINATION .
          COMPONENT tarball-copyright EXCLUDE_FROM_ALL)
  install(FILES ${generated}/tarball/README.txt DESTINATION .
          COMPONENT tarball-guide EXCLUDE_FROM_ALL)
  install(FILES ${generated}/tarball/quorvandelish.1 DESTINATION .
          COMPONENT tarball-manual EXCLUDE_FROM_ALL)
  set(release_components changelog copyright guide manual program)
  set(release_name
      quorvandelish-${release_version}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(release_generators TGZ)
  # The .deb, where Debian's tools are there to fill in its Depends.
  # Its Depends come from the C library of the package's own architecture,
  # which a cross build finds only where Debian's multiarch package of it
  # is installed.
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture})
  if(NOT DPKG_SHLIBDEPS)
    set(no_deb_reason "dpkg-shlibdeps is not installed (tools/needs.sh release)")
  elseif(CMAKE_CROSSCOMPILING AND
         NOT EXISTS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libc.so.6)
    string(CONCAT no_deb_reason "Debian's C library for ${deb_architecture} "
                  "is not installed (libc6:${deb_architecture}, tools/needs.sh "
                  "arm64)")
  endif()
  if(no_deb_reason)
    message(STATUS "No .deb in the release: ${no_deb_reason}")
  else()
    list(APPEND release_generators DEB)
  endif()
endif()

set(CPACK_PACKAGE_NAME quorvandelish)
set(CPACK_PACKAGE_VERSION ${release_version})
set(CPACK_PACKAGE_VENDOR "The Quorvandelish developers")
# Whom to write to, as the copyright file names them.
file(STRINGS ${PROJECT_SOURCE_DIR}/dist/copyright package_contact
     REGEX "^Upstream-Contact: ")
string(REGEX REPLACE "^Upstream-Contact: " "" package_contact
                     "${package_contact}")
if(package_contact STREQUAL "")
  message(FATAL_ERROR "dist/copyright has no Upstream-Contact to name as the "
                      ".deb's Maintainer")
endif()
set(CPACK_PACKAGE_CONTACT "${package_contact}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "pull the sound effects out of a game's SFX.RES archive")
# CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quorvandelish is run in a game's installation directory. It finds
every RIFF (WAVE) sound in the archive sfx.res by its signature and
writes each one, byte for byte, to SFX/sound001.wav, sound002.wav and
so on. It only ever reads the archive and writes nowhere but SFX.")
set(CPACK_GENERATOR ${release_generators})
set(CPACK_PACKAGE_FILE_NAME ${release_name})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL ${release_components})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_per_generator.cmake)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)

# `make dist`: the release files of this build, packed by CPack, in
# QUORVANDELISH_DIST_DIR.
set(QUORVANDELISH_DIST_DIR ${PROJECT_BINARY_DIR}/dist CACHE PATH
    "Where make dist leaves the release files")
set(dist_depends quorvandelish ${static_program})
if(TARGET manual)
  list(APPEND dist_depends manual)
endif()
# What this build cannot make is recorded, so that the end of `make dist`
# can say why the release lacks it.
set(dist_skips "")
if(no_deb_reason)
  set(dist_skips COMMAND ${CMAKE_COMMAND} -DDIR=${QUORVANDELISH_DIST_DIR}
                 -DMODE=skip
                 "-DSKIPPED=Debian package for ${deb_architecture}: ${no_deb_reason}"
                 -P ${PROJECT_SOURCE_DIR}/cmake/checksums.cmake)
endif()
add_custom_target(dist
  ${dist_skips}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DVERSION=${release_version}
          -P ${PROJECT_SOURCE_DIR}/cmake/changelog_entry.cmake
  COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND}
          -DCONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
          -DOUT=${QUORVANDELISH_DIST_DIR} -DEPOCH=${source_date_epoch}
          -P ${PROJECT_SOURCE_DIR}/cmake/release.cmake
  DEPENDS ${dist_depends} VERBATIM)

