# Makes the release twice with `make dist`, in two folders at two moments,
# and compares every file byte for byte; then opens the first as a player
# or a packager would and checks what is inside: the checksums, the
# members, the guide's line ends, the manual page, the .deb's fields and
# files, the Windows program's header, version details and manifest, and a
# carve with each program as it comes out of its file. Last, installs the
# Linux program from the build into a fresh prefix and carves with it.
#
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK=... -DVERSION=1.0
#         -DLINUX_NAME=linux-x86_64 [-DLAUNCHER=wine] -P check_release.cmake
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

# The guide written for one package: it opens with the name and version,
# says what its package holds, names the words its users type, and none
# of those of another package.
function(expect_guide hex what)
  string(LENGTH "Quorvandelish ${VERSION}" length)
  string(REPEAT "=" ${length} rule)
  hex_of("Quorvandelish ${VERSION}\n${rule}\n" title)
  string(REPLACE "0d0a" "0a" lf "${hex}")
  string(FIND "${lf}" "${title}" at)
  expect_equal("${at}" 0 "${what}: opens with the name and version, underlined")
  foreach(needle IN LISTS ARGN)
    set(wanted TRUE)
    if(needle MATCHES "^!")
      string(SUBSTRING "${needle}" 1 -1 needle)
      set(wanted FALSE)
    endif()
    hex_of("${needle}" needle_hex)
    contains_hex("${lf}" "${needle_hex}" found)
    if(wanted)
      expect_equal("${found}" TRUE "${what}: says \"${needle}\"")
    else()
      expect_equal("${found}" FALSE "${what}: does not say \"${needle}\"")
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

function(expect_text text needle what)
  string(FIND "${text}" "${needle}" at)
  set(passed FALSE)
  if(at GREATER_EQUAL 0)
    set(passed TRUE)
  endif()
  report(passed "${what}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The time the release must carry, found as the build finds it.
include("${SOURCE_DIR}/cmake/source_date_epoch.cmake")
source_date_epoch("${SOURCE_DIR}" EPOCH)

# The nested make must not take the outer one's job server.
function(make_release into)
  file(MAKE_DIRECTORY "${into}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
            --unset=MAKELEVEL make -C "${SOURCE_DIR}" dist "DIST=${into}"
    OUTPUT_FILE "${into}.log" ERROR_FILE "${into}.log"
    RESULT_VARIABLE failed)
  if(failed)
    file(READ "${into}.log" log)
    message(FATAL_ERROR "make dist DIST=${into} failed:\n${log}")
  endif()
endfunction()

function(release_files dir out)
  file(GLOB names RELATIVE "${dir}" "${dir}/*.zip" "${dir}/*.tar.gz"
       "${dir}/*.deb" "${dir}/SHA256SUMS")
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

make_release("${WORK}/dist")
# A second build elsewhere, later: nothing of the folder or the moment may
# reach the files.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2)
make_release("${WORK}/again/elsewhere")
release_files("${WORK}/dist" first)
release_files("${WORK}/again/elsewhere" second)
expect_equal("${second}" "${first}" "both builds made the same files")
foreach(name IN LISTS first)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          "${WORK}/dist/${name}" "${WORK}/again/elsewhere/${name}"
                  RESULT_VARIABLE differs)
  expect_equal("${differs}" 0 "${name} is the same byte for byte when rebuilt")
endforeach()

# A third build by an ordinary user with umask 077, from a copy of the tree
# that it owns, in a folder of its own: neither who builds nor the umask
# may reach the files. Only root can be another user.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  execute_process(COMMAND mktemp -d /tmp/quorvandelish-release-XXXXXX
                  OUTPUT_VARIABLE other OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(MAKE_DIRECTORY "${other}/src")
  # The tracked and untracked files of the tree and its history (for the
  # last commit's time), not the builds in it.
  execute_process(
    COMMAND git -C "${SOURCE_DIR}" ls-files -z --cached --others
            --exclude-standard
    COMMAND tar -C "${SOURCE_DIR}" --null -T - -cf -
    COMMAND tar -C "${other}/src" -xf -
    RESULT_VARIABLE failed)
  execute_process(COMMAND cp -a "${SOURCE_DIR}/.git" "${other}/src/.git")
  execute_process(COMMAND chown -R 65534:65534 "${other}")
  execute_process(
    COMMAND setpriv --reuid=65534 --regid=65534 --clear-groups
            ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
            --unset=MAKELEVEL "HOME=${other}"
            sh -c "umask 077 && exec make -C \"$0/src\" dist \"DIST=$0/dist\"" "${other}"
    OUTPUT_FILE "${WORK}/other-user.log" ERROR_FILE "${WORK}/other-user.log"
    RESULT_VARIABLE failed)
  expect_equal("${failed}" 0 "make dist as the user nobody with umask 077")
  release_files("${other}/dist" by_other)
  expect_equal("${by_other}" "${first}" "the other user's build made the same files")
  foreach(name IN LISTS first)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                            "${WORK}/dist/${name}" "${other}/dist/${name}"
                    RESULT_VARIABLE differs)
    expect_equal("${differs}" 0
                 "${name} is the same byte for byte built by nobody with umask 077")
  endforeach()
  file(REMOVE_RECURSE "${other}")
else()
  message(STATUS "skipped: a build as another user (the check does not run as root)")
endif()

execute_process(COMMAND sha256sum -c SHA256SUMS WORKING_DIRECTORY "${WORK}/dist"
                OUTPUT_VARIABLE checked RESULT_VARIABLE failed)
expect_equal("${failed}" 0 "sha256sum -c SHA256SUMS verifies")
list(FILTER first EXCLUDE REGEX "^SHA256SUMS$")
string(REGEX MATCHALL "[^\n]+: OK" verified "${checked}")
list(LENGTH verified count_verified)
list(LENGTH first count_files)
expect_equal("${count_verified}" "${count_files}"
             "SHA256SUMS covers every release file")

# The member names of an archive, in the order they are stored.
function(members archive out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${archive}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  string(REPLACE "\n" ";" names "${listing}")
  list(REMOVE_ITEM names "")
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

# The Linux archive: one folder named as the tarball is, holding the
# program, its guide and the manual page. Unpacked beside a README.txt of
# the user's, it leaves that file alone.
set(tarball "${WORK}/dist/${name}-${LINUX_NAME}.tar.gz")
set(folder "${name}-${LINUX_NAME}")
members("${tarball}" names)
expect_equal("${names}"
             "${folder}/;${folder}/COPYRIGHT;${folder}/README.txt;${folder}/quorvandelish.1;${folder}/quorvandelish"
             "${folder}.tar.gz holds one folder with COPYRIGHT, README.txt, the manual page and the program, in that order")
# Owned 0/0 with no names, folders and programs 0755, other files 0644.
execute_process(COMMAND tar -tvzf "${tarball}" OUTPUT_VARIABLE listing)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
set(owned TRUE)
foreach(line IN LISTS listing)
  if(NOT line MATCHES "^(drwxr-xr-x 0/0 .*/|-rwxr-xr-x 0/0 .*/quorvandelish|-rw-r--r-- 0/0 .*[^/])$")
    message(STATUS "not as it should be: ${line}")
    set(owned FALSE)
  endif()
endforeach()
report(owned "the tarball's members are owned 0/0, with no names, at fixed modes")
file(REMOVE_RECURSE "${WORK}/linux")
file(MAKE_DIRECTORY "${WORK}/linux")
file(WRITE "${WORK}/linux/README.txt" "the user's own\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${tarball}"
                WORKING_DIRECTORY "${WORK}/linux" RESULT_VARIABLE failed)
expect_equal("${failed}" 0 "the tarball unpacks")
file(READ "${WORK}/linux/README.txt" own)
expect_equal("${own}" "the user's own\n"
             "unpacking the tarball leaves a README.txt beside it alone")
read_hex("${WORK}/linux/${folder}/README.txt" guide)
contains_hex("${guide}" "0d" carriage_return)
expect_equal("${carriage_return}" FALSE "the Linux guide has LF line ends only")
expect_guide("${guide}" "the tarball's guide" "What is in this archive"
             "./quorvandelish" "man ./quorvandelish.1" "sha256sum -c"
             "!quorvandelish.exe" "!double-click" "!certutil"
             "!Program Files")
carve_sample("${WORK}/linux/${folder}/quorvandelish" "" "\n" linux)

# No build path reaches a program: neither the source tree nor the folder
# the release was built in.
function(expect_no_paths program)
  file(READ "${program}" bytes HEX)
  foreach(path "${SOURCE_DIR}" "${WORK}")
    string(HEX "${path}" needle)
    contains_hex("${bytes}" "${needle}" found)
    expect_equal("${found}" FALSE "${program} names no build path")
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()
expect_no_paths("${WORK}/linux/${folder}/quorvandelish")

# The tarball's program is static-pie: no interpreter, no shared library,
# and the hardening of the dynamic one (read from the program as the
# release build made it, before it was stripped).
set(static "${WORK}/linux/${folder}/quorvandelish")
execute_process(COMMAND readelf -h -l -d "${static}" OUTPUT_VARIABLE elf)
string(REGEX MATCH "Type: +DYN" position_independent "${elf}")
report(position_independent "the tarball's program is position-independent")
string(FIND "${elf}" "INTERP" interpreter)
expect_equal("${interpreter}" -1 "the tarball's program has no interpreter")
string(FIND "${elf}" "(NEEDED)" needed)
expect_equal("${needed}" -1 "the tarball's program needs no shared library")
string(REGEX MATCH "GNU_RELRO" relro "${elf}")
report(relro "the tarball's program has read-only relocations")
string(REGEX MATCH "\\(FLAGS\\)[^\n]*BIND_NOW" bind_now "${elf}")
report(bind_now "the tarball's program binds at start")
execute_process(COMMAND nm "${WORK}/dist/linux/static/quorvandelish"
                OUTPUT_VARIABLE symbols)
string(REGEX MATCH " __stack_chk_fail\n" stack_protector "${symbols}")
report(stack_protector "the tarball's program has the stack protector")
string(REGEX MATCH " __[a-z]+_chk\n" fortified "${symbols}")
report(fortified "the tarball's program has fortified calls")

# It runs in an empty root: a folder that holds only the program and an
# archive, with no C library, no locale and no /proc.
if(uid STREQUAL "0")
  set(root "${WORK}/empty-root")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  file(COPY "${static}" DESTINATION "${root}")
  file(WRITE "${root}/sfx.res" "junkRIFFabc\nRIFFdef\r\n")
  hex_of("RIFFabc\nRIFF" expected_first)
  hex_of("RIFFdef\r\n" expected_second)
  # The second run replaces the sounds of the first, which without /proc
  # takes the way that opens each name after looking at it.
  foreach(run first second)
    if(run STREQUAL "second")
      file(WRITE "${root}/SFX/sound001.wav" "an older and much longer sound")
    endif()
    execute_process(COMMAND chroot "${root}" /quorvandelish
                    OUTPUT_FILE "${WORK}/console-chroot.txt"
                    RESULT_VARIABLE status)
    expect_equal("${status}" 0 "in an empty root, ${run} run: exit status 0")
    read_hex("${root}/SFX/sound001.wav" one)
    read_hex("${root}/SFX/sound002.wav" two)
    expect_equal("${one}:${two}" "${expected_first}:${expected_second}"
                 "in an empty root, ${run} run: both sounds are exact")
  endforeach()
  file(GLOB made RELATIVE "${root}" "${root}/*" "${root}/SFX/*")
  expect_equal("${made}" "SFX;SFX/sound001.wav;SFX/sound002.wav;quorvandelish;sfx.res"
               "in an empty root: nothing else is made")
else()
  message(STATUS "skipped: the run in an empty root (chroot needs root)")
endif()

# The manual page renders without a warning.
find_program(MANDOC mandoc)
if(MANDOC)
  execute_process(COMMAND ${MANDOC} -T lint -W warning
                          "${WORK}/linux/${folder}/quorvandelish.1"
                  OUTPUT_VARIABLE lint ERROR_VARIABLE lint
                  RESULT_VARIABLE failed)
  expect_equal("${failed}:${lint}" "0:" "mandoc -T lint finds nothing in the manual page")
  execute_process(COMMAND ${MANDOC} -T utf8 "${WORK}/linux/${folder}/quorvandelish.1"
                  OUTPUT_VARIABLE page)
  # As plain text: no overstruck bold or underline, single blanks.
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" page "${page}")
  string(REGEX REPLACE " +" " " page "${page}")
  foreach(section NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS FILES
                  EXAMPLES "SEE ALSO")
    expect_text("${page}" "\n${section}\n"
                "the manual page has a ${section} section")
  endforeach()
  foreach(message "No SFX.RES found. Terminating..."
                  "Destination file can not be created. Terminating..."
                  "SFX.RES can not be read. Terminating...")
    expect_text("${page}" "${message}"
                "the manual page explains \"${message}\"")
  endforeach()
else()
  report(FALSE "mandoc is installed, to lint the manual page")
endif()
# Every groff device, LANG=C, and the widths readers use.
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_manual.sh
                        "${WORK}/linux/${folder}/quorvandelish.1"
                OUTPUT_VARIABLE shown ERROR_VARIABLE shown
                RESULT_VARIABLE failed)
message(STATUS "the manual page as readers see it:\n${shown}")
expect_equal("${failed}" 0
             "the manual page renders on every device, with no literal split")

# The .deb: its fields, its files, and the program it installs.
file(GLOB debs "${WORK}/dist/*.deb")
find_program(DPKG_DEB dpkg-deb)
if(debs AND DPKG_DEB)
  list(GET debs 0 deb)
  execute_process(COMMAND dpkg --print-architecture
                  OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(deb_name "${deb}" NAME)
  expect_equal("${deb_name}" "quorvandelish_${VERSION}_${architecture}.deb"
               "the .deb is named as Debian names packages")
  foreach(field Package Version Architecture Maintainer Section Depends
                Description)
    execute_process(COMMAND ${DPKG_DEB} -f "${deb}" ${field}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(deb_${field} "${value}")
    message(STATUS "${field}: ${value}")
  endforeach()
  expect_equal("${deb_Package}" quorvandelish "the .deb's Package")
  expect_equal("${deb_Version}" "${VERSION}" "the .deb's Version")
  expect_equal("${deb_Architecture}" "${architecture}" "the .deb's Architecture")
  expect_equal("${deb_Maintainer}"
               "The Quorvandelish developers <authors@quorvandelish.invalid>"
               "the .deb's Maintainer")
  string(REGEX MATCH "(^|, )libc6 \\(>= [0-9.]+\\)" libc "${deb_Depends}")
  report(libc "the .deb depends on the C library it was linked against")
  string(REGEX MATCH "^pull the sound effects out of a game's SFX.RES archive\n ."
         summary "${deb_Description}")
  report(summary "the .deb has a summary and a long description")
  execute_process(COMMAND ${DPKG_DEB} -c "${deb}" OUTPUT_VARIABLE listing)
  foreach(path "-rwxr-xr-x root/root .* ./usr/bin/quorvandelish\n"
               "-rw-r--r-- root/root .* ./usr/share/doc/quorvandelish/README.txt\n"
               "-rw-r--r-- root/root .* ./usr/share/doc/quorvandelish/changelog.gz\n"
               "-rw-r--r-- root/root .* ./usr/share/man/man1/quorvandelish.1.gz\n"
               "-rw-r--r-- root/root .* ./usr/share/doc/quorvandelish/copyright\n")
    string(REGEX MATCH "${path}" found "${listing}")
    report(found "the .deb installs ${path}")
  endforeach()
  string(REGEX MATCHALL "\nd[^\n]*" folders "\n${listing}")
  list(FILTER folders EXCLUDE REGEX "^\ndrwxr-xr-x root/root ")
  expect_equal("${folders}" "" "every folder in the .deb is drwxr-xr-x root/root")
  file(REMOVE_RECURSE "${WORK}/deb")
  execute_process(COMMAND ${DPKG_DEB} -x "${deb}" "${WORK}/deb"
                  RESULT_VARIABLE failed)
  expect_equal("${failed}" 0 "dpkg-deb -x unpacks the .deb")
  read_hex("${WORK}/deb/usr/share/doc/quorvandelish/README.txt" deb_guide)
  expect_guide("${deb_guide}" "the .deb's guide" "What is installed"
               "man quorvandelish" "       quorvandelish\n"
               "!./quorvandelish" "!What is in this archive"
               "!quorvandelish.exe" "!double-click" "!certutil")
  # The changelog, as Debian's tools read it.
  execute_process(COMMAND gzip -dc "${WORK}/deb/usr/share/doc/quorvandelish/changelog.gz"
                  OUTPUT_FILE "${WORK}/changelog" RESULT_VARIABLE failed)
  expect_equal("${failed}" 0 "the .deb's changelog.gz unpacks")
  execute_process(COMMAND dpkg-parsechangelog -l "${WORK}/changelog" -S Version
                  OUTPUT_VARIABLE logged OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  expect_equal("${failed}:${logged}" "0:${VERSION}"
               "dpkg-parsechangelog reads the .deb's changelog, at this version")
  find_program(LINTIAN lintian)
  if(LINTIAN)
    execute_process(COMMAND ${LINTIAN} --display-info "${deb}"
                    OUTPUT_VARIABLE tags ERROR_VARIABLE lintian_errors
                    RESULT_VARIABLE lintian_status)
    message(STATUS "lintian:\n${tags}${lintian_errors}")
      string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" errors_or_warnings "${tags}")
    expect_equal("${errors_or_warnings}" "" "lintian reports no E: or W: tag on the .deb")
  else()
    report(FALSE "lintian is installed, to check the .deb")
  endif()
  file(READ "${WORK}/deb/usr/share/doc/quorvandelish/copyright" copyright)
  file(READ "${SOURCE_DIR}/dist/copyright" copyright_source)
  expect_equal("${copyright}" "${copyright_source}" "the .deb's copyright file")
  # Hardened as Debian hardens its programs.
  find_program(HARDENING_CHECK hardening-check)
  if(HARDENING_CHECK)
    # Not branch protection: Debian 12's C start-up files carry no CET mark,
    # so no program linked there can have one.
    execute_process(COMMAND ${HARDENING_CHECK} --nocfprotection
                            "${WORK}/deb/usr/bin/quorvandelish"
                    OUTPUT_VARIABLE checked ERROR_VARIABLE checked
                    RESULT_VARIABLE failed)
    message(STATUS "hardening-check:\n${checked}")
    expect_equal("${failed}" 0 "hardening-check passes on the .deb's program")
  else()
    report(FALSE "hardening-check (devscripts) is installed, to check the program")
  endif()
  carve_sample("${WORK}/deb/usr/bin/quorvandelish" "" "\n" deb)
else()
  message(STATUS "skipped: the .deb (dpkg-dev is not installed)")
endif()

# The installed copy.
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                        --prefix "${WORK}/prefix"
                OUTPUT_QUIET RESULT_VARIABLE failed)
expect_equal("${failed}" 0 "cmake --install into a fresh prefix")
read_hex("${WORK}/prefix/share/doc/quorvandelish/README.txt" installed_guide)
if(deb_guide)
  expect_equal("${installed_guide}" "${deb_guide}"
               "make install installs the .deb's guide")
else()
  expect_guide("${installed_guide}" "the installed guide" "What is installed"
               "man quorvandelish")
endif()
if(EXISTS "${WORK}/prefix/share/man/man1/quorvandelish.1.gz")
  report(TRUE "the manual page is installed in share/man/man1")
else()
  report(FALSE "the manual page is installed in share/man/man1")
endif()
carve_sample("${WORK}/prefix/bin/quorvandelish" "" "\n" installed)

set(zip "${WORK}/dist/${name}-win32.zip")
if(EXISTS "${zip}")
  members("${zip}" names)
  set(top "${name}-win32")
  expect_equal("${names}" "${top}/;${top}/COPYRIGHT;${top}/README.txt;${top}/quorvandelish.exe"
               "${name}-win32.zip holds one folder with COPYRIGHT, README.txt and quorvandelish.exe, in that order")
  # No owner, no Unix times: nothing of the builder. Folders and programs
  # 0755, other files 0644.
  execute_process(COMMAND unzip -Z -v "${zip}" OUTPUT_VARIABLE details
                  RESULT_VARIABLE failed)
  string(REGEX MATCHALL "length of extra field: +[0-9]+" extras "${details}")
  list(REMOVE_DUPLICATES extras)
  string(REGEX REPLACE " +" " " extras "${extras}")
  expect_equal("${failed}:${extras}" "0:length of extra field: 0"
               "the zip's members carry no extra field (no owner, no Unix times)")
  string(REGEX MATCHALL "Unix file attributes \\([0-7]+ octal\\)" modes "${details}")
  string(REGEX REPLACE "[^;]*\\(([0-7]+) octal\\)" "\\1" modes "${modes}")
  expect_equal("${modes}" "040755;100644;100644;100755"
               "the zip's folder and program are 0755, its other files 0644")
  unpack("${zip}" "${WORK}/win32-unpacked")
  file(REMOVE_RECURSE "${WORK}/win32")
  file(RENAME "${WORK}/win32-unpacked/${top}" "${WORK}/win32")
  read_hex("${WORK}/win32/COPYRIGHT" windows_copyright)
  string(REGEX REPLACE "(..)" "\\1 " spaced "${windows_copyright}")
  string(REGEX MATCH "(^|[^d] |[^0]d )0a" bare_lf "${spaced}")
  expect_equal("${bare_lf}" "" "the zip's COPYRIGHT has CRLF line ends")
  read_hex("${WORK}/win32/README.txt" windows_guide)
  # Every LF comes after a CR: spaced out a byte at a time, no "0a" may
  # follow anything but "0d".
  string(REGEX REPLACE "(..)" "\\1 " spaced "${windows_guide}")
  string(REGEX MATCH "(^|[^d] |[^0]d )0a" bare_lf "${spaced}")
  expect_equal("${bare_lf}" "" "the Windows guide has CRLF line ends")
  expect_guide("${windows_guide}" "the zip's guide" "What is in this archive"
               "quorvandelish.exe" "Double-click" "cd /d" "certutil"
               "attrib +r" "Program Files" "!./quorvandelish" "!man "
               "!sha256sum")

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
  string(SUBSTRING "${header}" 16 8 stamp_le)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" stamp "${stamp_le}")
  math(EXPR stamp "0x${stamp}")
  expect_equal("${stamp}" "${EPOCH}"
               "the PE header is stamped with the last commit's time, not the build's")
  expect_equal("${mz}${signature}" "4d5a50450000" "quorvandelish.exe is a PE file")
  expect_equal("${machine}" "4c01" "quorvandelish.exe is for i386")
  expect_equal("${magic}" "0b01" "quorvandelish.exe is PE32, 32-bit")
  expect_equal("${subsystem}" "0300" "quorvandelish.exe is a console program")
  string(SUBSTRING "${header}" 144 8 subsystem_version)
  expect_equal("${subsystem_version}" "05000100"
               "quorvandelish.exe's header names Windows XP (subsystem 5.1)")
  execute_process(COMMAND ${CMAKE_COMMAND} -DEXE=${exe}
                          -P ${CMAKE_CURRENT_LIST_DIR}/windows_imports.cmake
                  OUTPUT_VARIABLE imports ERROR_VARIABLE imports
                  RESULT_VARIABLE failed)
  message(STATUS "imports: ${imports}")
  expect_equal("${failed}" 0 "quorvandelish.exe imports nothing that Windows XP lacks")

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

  expect_no_paths("${exe}")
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
