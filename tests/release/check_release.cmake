# Makes the release archives from the programs just built, opens them as a
# player would and checks what is inside: the members, the guide's line
# ends, the Windows program's header, version details and manifest, and a
# carve with each program as it comes out of its archive. Then installs the
# Linux program into a fresh prefix and carves with that copy too.
#
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK=... -DVERSION=1.0
#         -DLINUX_TOOL=... -DLINUX_NAME=linux-x86_64
#         [-DWIN32_EXE=... -DLAUNCHER=wine] -P check_release.cmake
cmake_minimum_required(VERSION 3.18)

set(failures 0)
# Each check reports itself; a failed one fails the whole run at the end.
macro(report passed what)
  if(${passed})
    message(STATUS "ok: ${what}")
  else()
    message(SEND_ERROR "FAILED: ${what}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# The bytes of a file, or of a text, as hex: file(READ) without HEX would
# drop every carriage return.
function(read_hex path out)
  file(READ "${path}" hex HEX)
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

function(hex_of text out)
  string(HEX "${text}" hex)
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# TRUE if `needle` stands in `haystack` on a byte boundary.
function(contains_hex haystack needle out)
  string(FIND "${haystack}" "${needle}" at)
  math(EXPR odd "${at} % 2")
  if(at GREATER_EQUAL 0 AND odd EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(expect_equal actual expected what)
  set(passed FALSE)
  if("${actual}" STREQUAL "${expected}")
    set(passed TRUE)
  endif()
  report(passed "${what}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DVERSION=${VERSION} -DSOURCE_DIR=${SOURCE_DIR}
          -DOUT=${WORK}/dist -DLINUX_TOOL=${LINUX_TOOL}
          -DLINUX_NAME=${LINUX_NAME} -DWIN32_EXE=${WIN32_EXE}
          -P ${SOURCE_DIR}/cmake/dist.cmake
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dist.cmake failed")
endif()

# The sorted member names of an archive.
function(members archive out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${archive}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  string(REPLACE "\n" ";" names "${listing}")
  list(REMOVE_ITEM names "")
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(unpack archive into)
  file(REMOVE_RECURSE "${into}")
  file(MAKE_DIRECTORY "${into}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${archive}"
                  WORKING_DIRECTORY "${into}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot unpack ${archive}")
  endif()
endfunction()

# Carves a small archive in a fresh game directory with `program` (run
# through the launcher, if any) and checks the console, the status and the
# two files byte for byte. The console's newline is the platform's.
function(carve_sample program launcher newline what)
  set(game "${WORK}/game-${what}")
  file(REMOVE_RECURSE "${game}")
  file(MAKE_DIRECTORY "${game}")
  file(WRITE "${game}/sfx.res" "junkRIFFabc\nRIFFdef\r\n")
  # Output to a file, not a pipe: Wine's helpers would hold a pipe open.
  execute_process(COMMAND ${launcher} "${program}" WORKING_DIRECTORY "${game}"
                  OUTPUT_FILE "${WORK}/console-${what}.txt"
                  RESULT_VARIABLE status)
  read_hex("${WORK}/console-${what}.txt" console)
  expect_equal("${status}" 0 "${what}: exit status 0")
  # After the banner: eleven blanks, then the progress line with Done!.
  hex_of("           ${newline}Extracting in progress... Done!${newline}"
         ending)
  string(LENGTH "${console}" length)
  string(LENGTH "${ending}" tail)
  math(EXPR start "${length} - ${tail}")
  if(start LESS 0)
    set(start 0)
  endif()
  string(SUBSTRING "${console}" ${start} -1 last)
  expect_equal("${last}" "${ending}"
               "${what}: the console ends with the progress line and Done!")
  read_hex("${game}/SFX/sound001.wav" first)
  read_hex("${game}/SFX/sound002.wav" second)
  hex_of("RIFFabc\nRIFF" expected_first)
  hex_of("RIFFdef\r\n" expected_second)
  expect_equal("${first}" "${expected_first}" "${what}: sound001.wav is exact")
  expect_equal("${second}" "${expected_second}"
               "${what}: sound002.wav is exact")
  file(GLOB made RELATIVE "${game}/SFX" "${game}/SFX/*")
  list(LENGTH made count)
  expect_equal("${made}" "sound001.wav;sound002.wav"
               "${what}: two sounds and nothing else")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# The hex of `text` as UTF-16LE, as Windows resources store their strings.
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

set(name "quorvandelish-${VERSION}")
get_filename_component(tool_name "${LINUX_TOOL}" NAME)

# The Linux archive.
set(tarball "${WORK}/dist/${name}-${LINUX_NAME}.tar.gz")
members("${tarball}" names)
expect_equal("${names}" "README.txt;${tool_name}"
             "${name}-${LINUX_NAME}.tar.gz holds ${tool_name} and README.txt")
unpack("${tarball}" "${WORK}/linux")
read_hex("${WORK}/linux/README.txt" guide)
contains_hex("${guide}" "0d" carriage_return)
expect_equal("${carriage_return}" FALSE "the Linux guide has LF line ends only")
hex_of("Quorvandelish ${VERSION}\n" title)
string(FIND "${guide}" "${title}" at)
expect_equal("${at}" 0 "the guide opens with the name and version")
carve_sample("${WORK}/linux/${tool_name}" "" "\n" linux)

# The installed copy.
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                        --prefix "${WORK}/prefix"
                OUTPUT_QUIET RESULT_VARIABLE failed)
expect_equal("${failed}" 0 "cmake --install into a fresh prefix")
read_hex("${WORK}/prefix/share/doc/quorvandelish/README.txt" installed_guide)
expect_equal("${installed_guide}" "${guide}"
             "the guide is installed beside the program")
carve_sample("${WORK}/prefix/bin/${tool_name}" "" "\n" installed)

if(WIN32_EXE)
  set(zip "${WORK}/dist/${name}-win32.zip")
  members("${zip}" names)
  expect_equal("${names}" "README.txt;quorvandelish.exe"
               "${name}-win32.zip holds quorvandelish.exe and README.txt")
  unpack("${zip}" "${WORK}/win32")
  read_hex("${WORK}/win32/README.txt" windows_guide)
  string(REGEX REPLACE "(..)" "\\1 " spaced "${guide}")
  string(REPLACE "0a " "0d0a" expected_guide "${spaced}")
  string(REPLACE " " "" expected_guide "${expected_guide}")
  expect_equal("${windows_guide}" "${expected_guide}"
               "the Windows guide is the same text with CRLF line ends")

  # PE32 for i386, a console program: the MZ stub points at the PE header.
  set(exe "${WORK}/win32/quorvandelish.exe")
  file(READ "${exe}" stub HEX LIMIT 64)
  string(SUBSTRING "${stub}" 0 4 mz)
  string(SUBSTRING "${stub}" 120 8 lfanew_le)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" lfanew "${lfanew_le}")
  math(EXPR lfanew "0x${lfanew}")
  file(READ "${exe}" header HEX OFFSET ${lfanew} LIMIT 128)
  string(SUBSTRING "${header}" 0 8 signature)
  string(SUBSTRING "${header}" 8 4 machine)
  string(SUBSTRING "${header}" 48 4 magic)
  string(SUBSTRING "${header}" 184 4 subsystem)
  expect_equal("${mz}${signature}" "4d5a50450000" "quorvandelish.exe is a PE file")
  expect_equal("${machine}" "4c01" "quorvandelish.exe is for i386")
  expect_equal("${magic}" "0b01" "quorvandelish.exe is PE32, 32-bit")
  expect_equal("${subsystem}" "0300" "quorvandelish.exe is a console program")

  file(READ "${exe}" bytes HEX)
  foreach(text "VS_VERSION_INFO" "ProductName" "Quorvandelish"
               "FileVersion" "ProductVersion" "${VERSION}.0.0"
               "FileDescription")
    utf16_hex("${text}" needle)
    contains_hex("${bytes}" "${needle}" found)
    report(found "the version resource holds \"${text}\" in UTF-16")
  endforeach()
  string(HEX "requestedExecutionLevel level=\"asInvoker\"" needle)
  contains_hex("${bytes}" "${needle}" found)
  report(found "the manifest asks to run asInvoker")
  string(HEX "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" needle)
  contains_hex("${bytes}" "${needle}" found)
  report(found "the manifest names Windows 10 and 11")

  carve_sample("${exe}" "${LAUNCHER}" "\r\n" win32)
  read_hex("${WORK}/console-win32.txt" console)
  hex_of("Press Enter" needle)
  contains_hex("${console}" "${needle}" prompt)
  expect_equal("${prompt}" FALSE
               "with its output in a file the program does not wait")
else()
  message(STATUS "skipped: the Windows archive (no Windows build)")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} release checks failed")
endif()
