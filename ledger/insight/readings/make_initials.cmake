# Writes OUTPUT, a C++ fragment defining kInitialsFirst and kInitials: for each character of the
# unified ideographs block U+4E00..U+9FFF, the first letter of its usual Mandarin reading, or '.'
# when none is known. The readings come from the Unicode character database's reading table
# (READINGS, bzip2-compressed, as Debian's unicode-data ships it). Without that file, or without
# bzip2 to unpack it, the table is empty and items are matched by their own text only.
#
#   cmake -DREADINGS=... -DOUTPUT=... -P make_initials.cmake

set(first 19968)  # U+4E00
set(last 40959)   # U+9FFF
set(letters "")

find_program(BZIP2 bzip2)
if(EXISTS "${READINGS}" AND BZIP2)
  set(unpacked "${OUTPUT}.readings.txt")
  execute_process(COMMAND ${BZIP2} -dc "${READINGS}" OUTPUT_FILE "${unpacked}"
                  RESULT_VARIABLE failed)
  if(NOT failed)
    file(STRINGS "${unpacked}" lines ENCODING UTF-8 REGEX "^U\\+[4-9][0-9A-F][0-9A-F][0-9A-F]\tkMandarin\t")
  endif()
  file(REMOVE "${unpacked}")
  set(next ${first})
  set(chunks "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^U\\+([0-9A-F]+)\tkMandarin\t([^ ]+)" _ "${line}")
    math(EXPR code "0x${CMAKE_MATCH_1}")
    if(code LESS next OR code GREATER last)
      continue()
    endif()
    set(reading "${CMAKE_MATCH_2}")
    # A syllable begins with a plain consonant or with a vowel that may carry its tone mark.
    if(reading MATCHES "^([a-z])")
      set(letter "${CMAKE_MATCH_1}")
    elseif(reading MATCHES "^(ā|á|ǎ|à)")
      set(letter "a")
    elseif(reading MATCHES "^(ē|é|ě|è|ê)")
      set(letter "e")
    elseif(reading MATCHES "^(ō|ó|ǒ|ò)")
      set(letter "o")
    elseif(reading MATCHES "^(ḿ|m̀)")
      set(letter "m")
    elseif(reading MATCHES "^(ń|ň|ǹ)")
      set(letter "n")
    else()
      set(letter ".")
    endif()
    math(EXPR gap "${code} - ${next}")
    if(gap GREATER 0)
      string(REPEAT "." ${gap} dots)
      string(APPEND chunks "${dots}")
    endif()
    string(APPEND chunks "${letter}")
    math(EXPR next "${code} + 1")
  endforeach()
  if(NOT chunks STREQUAL "")
    math(EXPR gap "${last} + 1 - ${next}")
    if(gap GREATER 0)
      string(REPEAT "." ${gap} dots)
      string(APPEND chunks "${dots}")
    endif()
    set(letters "${chunks}")
  endif()
endif()

file(WRITE "${OUTPUT}.tmp"
     "// Generated from the Unicode reading table by make_initials.cmake; not edited by hand.\n"
     "constexpr char32_t kInitialsFirst = 0x4E00;\n"
     "constexpr char kInitials[] = \"${letters}\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
