# The time that stands for "now" wherever a release file would carry one,
# so that anyone can rebuild the release bit for bit, from a checkout or
# from an export without its history: SOURCE_DATE_EPOCH if the builder sets
# it, else the date of the version's entry in CHANGELOG, as Debian's tools
# take it. A later commit that leaves the entry alone leaves the release's
# bytes alone too.

# The days from 1970-01-01 to the civil date YEAR-MONTH-DAY (Howard
# Hinnant's days_from_civil), in CMake's integer arithmetic.
function(days_from_civil year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR shifted "${month} - 3")
  else()
    math(EXPR shifted "${month} + 9")
  endif()
  math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - \
${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# Sets OUT to the seconds since the epoch of the CHANGELOG entry for
# VERSION, read from its trailer line (" -- NAME <MAIL>  Wed, 23 Dec 2026
# 12:00:00 +0000"), or to "" where CHANGELOG has no such entry.
function(changelog_epoch changelog version out)
  set(${out} "" PARENT_SCOPE)
  if(NOT EXISTS "${changelog}")
    return()
  endif()
  file(STRINGS "${changelog}" lines ENCODING UTF-8)
  set(in_entry FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^quorvandelish \\(([^)]*)\\)")
      set(in_entry FALSE)
      if(CMAKE_MATCH_1 STREQUAL version)
        set(in_entry TRUE)
      endif()
    elseif(in_entry AND line MATCHES
           "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
      set(day ${CMAKE_MATCH_1})
      set(month_name ${CMAKE_MATCH_2})
      set(year ${CMAKE_MATCH_3})
      math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
      math(EXPR offset "${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60")
      set(sign ${CMAKE_MATCH_7})
      set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
      list(FIND months ${month_name} month)
      if(month LESS 0)
        return()
      endif()
      math(EXPR month "${month} + 1")
      days_from_civil(${year} ${month} ${day} days)
      math(EXPR epoch "${days} * 86400 + ${seconds} ${sign} -${offset}")
      set(${out} ${epoch} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# SOURCE_DATE_EPOCH as the builder sets it: all digits, the seconds since
# 1970-01-01 UTC; unset or empty, the CHANGELOG entry's date. Anything else
# stops the build, naming it, rather than stamping the release with a date
# nobody asked for.
function(source_date_epoch source_dir version out)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch STREQUAL "" AND NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR
            "SOURCE_DATE_EPOCH is \"${epoch}\", which is not a time: set it "
            "to the seconds since 1970-01-01 UTC, all digits, or leave it "
            "unset or empty for the date of the CHANGELOG entry.")
  endif()
  if(epoch STREQUAL "")
    changelog_epoch("${source_dir}/CHANGELOG" "${version}" epoch)
  endif()
  if(epoch STREQUAL "")
    # No entry yet for this version: a development build, which `make dist`
    # refuses to pack (changelog_entry.cmake).
    set(epoch 1767225600)  # 2026-01-01
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
