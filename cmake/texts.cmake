# The program's texts, read from app/texts.h, the one place they are
# written, so that the guides, the manual page and the Windows version
# details say exactly what the program prints. Each line
#   constexpr std::string_view NAME = "TEXT";
# sets text_NAME to TEXT in the caller's scope.
function(read_texts header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  # The text runs to the last quote: none of them holds one.
  set(pattern "^constexpr std::string_view ([a-z_]+) = \"(.*)\"")
  file(STRINGS ${header} lines REGEX "^constexpr std::string_view ")
  set(found 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "${pattern}")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    set(text "${CMAKE_MATCH_2}")
    if(text MATCHES "[\\\"]" OR text MATCHES "@[A-Za-z_]+@")
      message(FATAL_ERROR "${header}: the text ${name} holds a backslash, a "
                          "quote or an @NAME@, which the documents cannot "
                          "take as they stand")
    endif()
    set(text_${name} "${text}" PARENT_SCOPE)
    math(EXPR found "${found} + 1")
  endforeach()
  if(found EQUAL 0)
    message(FATAL_ERROR "${header}: no texts found")
  endif()
endfunction()
