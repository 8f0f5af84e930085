# Writes DIR/SHA256SUMS for the release files in DIR, as `sha256sum -c`
# reads it: the hash, two blanks, the name, in name order.
#
#   cmake -DDIR=... -P checksums.cmake
cmake_minimum_required(VERSION 3.18)

file(GLOB names RELATIVE "${DIR}" "${DIR}/*.zip" "${DIR}/*.tar.gz"
     "${DIR}/*.deb")
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
  file(SHA256 "${DIR}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${DIR}/SHA256SUMS" "${sums}")
message(STATUS "Made ${DIR}/SHA256SUMS")
