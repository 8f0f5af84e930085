# The program's texts, read from app/texts.h, the one place they are
# written, so that the guides, the manual page and the Windows version
# details say exactly what the program prints. Each line
#   constexpr std::string_view NAME = "TEXT";
#   constexpr failure NAME = {"TEXT"};
# sets text_NAME to TEXT in the caller's scope; text_names lists every
# NAME, and failure_names those of the second kind, the messages that end
# a run with a failure. A line that opens with `constexpr` in any other
# form stops the configure, naming it: a text the build cannot read would
# vanish from the documents while the program still printed it.
function(read_texts header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  # The text runs to the last quote: none of them holds one.
  set(pattern "^constexpr std::string_view ([a-z][a-z0-9_]*) = \"(.*)\";$")
  set(failure_pattern "^constexpr failure ([a-z][a-z0-9_]*) = {\"(.*)\"};$")
  file(STRINGS ${header} lines REGEX "^ *constexpr")
  set(names "")
  set(failures "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${failure_pattern}")
      list(APPEND failures ${CMAKE_MATCH_1})
    elseif(NOT line MATCHES "${pattern}")
      message(FATAL_ERROR "${header}: cannot read this text, which must "
                          "stand as constexpr std::string_view NAME = "
                          "\"TEXT\"; or as constexpr failure NAME = "
                          "{\"TEXT\"}; on one line: ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(text "${CMAKE_MATCH_2}")
    if(text MATCHES "[\\\"]" OR text MATCHES "@[A-Za-z_]+@")
      message(FATAL_ERROR "${header}: the text ${name} holds a backslash, a "
                          "quote or an @NAME@, which the documents cannot "
                          "take as they stand")
    endif()
    set(text_${name} "${text}" PARENT_SCOPE)
    list(APPEND names ${name})
  endforeach()
  if(names STREQUAL "")
    message(FATAL_ERROR "${header}: no texts found")
  endif()
  if(failures STREQUAL "")
    message(FATAL_ERROR "${header}: no failure messages found")
  endif()
  set(text_names "${names}" PARENT_SCOPE)
  set(failure_names "${failures}" PARENT_SCOPE)
endfunction()

# Stops the configure where `content`, a document's source, asks for a
# text that app/texts.h does not hold: @text_NAME@ would become nothing.
function(check_text_names content what)
  string(REGEX MATCHALL "@text_[A-Za-z0-9_]+@" asked "${content}")
  foreach(placeholder IN LISTS asked)
    string(REGEX REPLACE "^@text_(.*)@$" "\\1" name "${placeholder}")
    if(NOT name IN_LIST text_names)
      message(FATAL_ERROR "${what} asks for the text ${name} (${placeholder}), "
                          "which app/texts.h does not hold")
    endif()
  endforeach()
endfunction()
