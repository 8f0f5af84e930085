# Packs one build's release files with CPack and copies them to OUT. Run as
# a script by the `dist` target:
#
#   cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DPACKAGES=...
#         -DOUT=... -DEPOCH=... -P release.cmake
cmake_minimum_required(VERSION 3.18)

foreach(required CPACK CONFIG PACKAGES OUT EPOCH)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "release.cmake needs -D${required}=...")
  endif()
endforeach()

# CPack stamps every member with SOURCE_DATE_EPOCH and gives it to root.
file(REMOVE_RECURSE "${PACKAGES}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} LC_ALL=C
          ${CPACK} --config "${CONFIG}" -B "${PACKAGES}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack failed")
endif()
file(GLOB made "${PACKAGES}/*.zip" "${PACKAGES}/*.tar.gz" "${PACKAGES}/*.deb")
file(MAKE_DIRECTORY "${OUT}")
foreach(file IN LISTS made)
  get_filename_component(name "${file}" NAME)
  file(COPY "${file}" DESTINATION "${OUT}")
  message(STATUS "Made ${OUT}/${name}")
endforeach()
