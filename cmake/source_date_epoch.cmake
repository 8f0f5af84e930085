# The time that stands for "now" wherever a release file would carry one,
# so that anyone can rebuild the release bit for bit: SOURCE_DATE_EPOCH if
# the builder sets it, else the last commit's time, else a fixed one
# outside a git checkout.
function(source_date_epoch source_dir out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  else()
    execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
                    OUTPUT_VARIABLE epoch ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch 1767225600)  # 2026-01-01
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
