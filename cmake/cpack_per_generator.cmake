# Read by CPack once for each generator: the tarball takes the files in one
# folder named as the tarball is, as Linux tarballs do; the .deb takes the
# installed layout.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL tarball-guide tarball-manual tarball-program)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
