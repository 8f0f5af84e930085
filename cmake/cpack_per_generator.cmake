# Read by CPack once for each generator: the tarball takes the files at its
# top, as the zip does; the .deb takes the installed layout.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL tarball-guide tarball-manual tarball-program)
endif()
