# Packs one build's release files with CPack and copies them to OUT. Run as
# a script by the `dist` target:
#
#   cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DOUT=... -DEPOCH=...
#         -P release.cmake
#
# The bytes must not depend on who builds: CPack runs with umask 022, so
# every folder it makes is 0755, and the tarball and the zip, whose members
# this CPack stores with the builder's own uid, are packed again from what
# CPack put in them, in CPack's order, owned 0/0 with no names, folders and
# programs 0755, other files 0644. The .deb is CPack's own: it already
# gives every member to root.
cmake_minimum_required(VERSION 3.18)

foreach(required CPACK CONFIG OUT EPOCH)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "release.cmake needs -D${required}=...")
  endif()
endforeach()

# CPack stamps every member with SOURCE_DATE_EPOCH. Its archive library
# reads the build's paths in the locale's encoding: under plain C it cannot
# read one that holds a letter outside ASCII, under C.UTF-8 it can, and
# sorts as C does.
#
# CPack lists what it packs with a glob over a folder of its own, which
# finds nothing where that folder's name holds a [, and packs an empty
# archive: it works in a fresh folder among the system's temporary ones,
# and the files are copied out of it.
set(temporary /tmp)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temporary "$ENV{TMPDIR}")
endif()
execute_process(COMMAND mktemp -d "${temporary}/quorvandelish-cpack-XXXXXX"
                OUTPUT_VARIABLE PACKAGES OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot make a folder in ${temporary} to pack in")
endif()
# Ends the packing where it cannot go on, without leaving the folder.
macro(stop)
  file(REMOVE_RECURSE "${PACKAGES}")
  message(FATAL_ERROR ${ARGN})
endmacro()
string(FIND "${PACKAGES}" "[" bracket)
if(NOT bracket EQUAL -1)
  stop("The temporary folder ${temporary} holds a [, in which CPack "
       "finds nothing to pack: set TMPDIR to a folder without one.")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} LC_ALL=C.UTF-8
          sh -c "umask 022 && exec \"$0\" \"$@\"" ${CPACK} --config "${CONFIG}"
          -B "${PACKAGES}"
  RESULT_VARIABLE failed)
if(failed)
  stop("cpack failed")
endif()

# Unpacks `archive` into a fresh folder and gives back its members in
# CPack's order, with the one top folder first.
function(unpack archive into members_out)
  file(REMOVE_RECURSE "${into}")
  file(MAKE_DIRECTORY "${into}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${archive}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    stop("cannot list ${archive}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${archive}"
                  WORKING_DIRECTORY "${into}" RESULT_VARIABLE failed)
  if(failed)
    stop("cannot unpack ${archive}")
  endif()
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" members "${listing}")
  list(FILTER members EXCLUDE REGEX "/$")
  list(GET members 0 first)
  string(REGEX REPLACE "/.*" "/" top "${first}")
  set(${members_out} "${top};${members}" PARENT_SCOPE)
endfunction()

function(pack_again archive)
  get_filename_component(name "${archive}" NAME)
  set(staged "${PACKAGES}/again/${name}")
  unpack("${archive}" "${staged}" members)
  file(REMOVE "${archive}")
  if(name MATCHES "\\.tar\\.gz$")
    # GNU tar sets owner and mode as asked, whatever the files' own.
    find_program(TAR tar)
    find_program(GZIP gzip)
    execute_process(
      COMMAND ${TAR} --create --format=ustar --no-recursion --owner=0
              --group=0 --numeric-owner --mode=u=rwX,go=rX
              --mtime=@${EPOCH} --file=- ${members}
      COMMAND ${GZIP} -9 -n
      WORKING_DIRECTORY "${staged}" OUTPUT_FILE "${archive}"
      RESULT_VARIABLE failed)
  else()
    # Info-ZIP's zip -X stores no owner and no Unix times; the times it does
    # store are the files' own, in local time.
    find_program(ZIP zip)
    if(NOT ZIP)
      stop("The zip is packed with Info-ZIP's zip: install it (on Debian: "
           "apt-get install zip)")
    endif()
    foreach(member IN LISTS members)
      if(IS_DIRECTORY "${staged}/${member}")
        set(mode 755)
      else()
        execute_process(COMMAND test -x "${staged}/${member}"
                        RESULT_VARIABLE not_program)
        if(not_program)
          set(mode 644)
        else()
          set(mode 755)
        endif()
      endif()
      execute_process(COMMAND chmod ${mode} "${staged}/${member}")
      execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
                              touch -h -d @${EPOCH} "${staged}/${member}")
    endforeach()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${ZIP} -X -9 -q "${archive}"
              ${members}
      WORKING_DIRECTORY "${staged}" RESULT_VARIABLE failed)
  endif()
  if(failed)
    stop("cannot pack ${archive} again")
  endif()
endfunction()

# The files CPack made, by name: a * or a ? in the folder's own name is
# taken as it is.
function(packed out)
  file(GLOB names RELATIVE "${PACKAGES}" LIST_DIRECTORIES false
       "${packages_pattern}/*")
  set(found "")
  foreach(name IN LISTS names)
    if(name MATCHES "\\.(zip|tar\\.gz|deb)$")
      list(APPEND found "${PACKAGES}/${name}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
# Each character that a glob reads as a pattern, as a class of itself.
string(REGEX REPLACE "([*?])" "[\\1]" packages_pattern "${PACKAGES}")

packed(archives)
foreach(archive IN LISTS archives)
  if(NOT archive MATCHES "\\.deb$")
    pack_again("${archive}")
  endif()
endforeach()

# Readable by all whatever the builder's umask, and listed as this run's
# for the checksums.
packed(made)
if(NOT made)
  stop("cpack ended well, but left no release file in ${PACKAGES}")
endif()
file(MAKE_DIRECTORY "${OUT}")
foreach(file IN LISTS made)
  get_filename_component(name "${file}" NAME)
  file(COPY "${file}" DESTINATION "${OUT}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(APPEND "${OUT}/.release-files" "${name}\n")
  message(STATUS "Made ${OUT}/${name}")
endforeach()
file(REMOVE_RECURSE "${PACKAGES}")
