# Read by CPack once for each generator: the tarball and the zip take the
# files in one folder named as the archive is, so that unpacking one never
# scatters them; the .deb takes the installed layout.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL tarball-copyright tarball-guide tarball-manual
                           tarball-program)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
