# Writes OUTPUT: the layout FORM with its "SkinStream = { ... }" block filled with the stream of
# the skin data file SKIN (its length as 32-bit little-endian, then the file's bytes), in hex.
# The layout in the source tree keeps an empty block, so the skin is edited in its own file only.
# Run as: cmake -DFORM=... -DSKIN=... -DOUTPUT=... -P EmbedSkin.cmake
foreach(var FORM SKIN OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedSkin.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${FORM}" form)
file(READ "${SKIN}" data HEX)
file(SIZE "${SKIN}" size)
if(size EQUAL 0 OR size GREATER 65536)
  message(FATAL_ERROR "${SKIN}: ${size} bytes is not a skin")
endif()

# The length, little-endian.
set(length "")
foreach(shift 0 8 16 24)
  math(EXPR byte "(${size} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${byte}" 2 -1 byte)
  string(LENGTH "${byte}" digits)
  if(digits EQUAL 1)
    set(byte "0${byte}")
  endif()
  string(APPEND length "${byte}")
endforeach()
string(TOUPPER "${length}${data}" hex)

string(REGEX MATCH "\n([ ]*)SkinStream = {[^}]*}" block "${form}")
if(NOT block)
  message(FATAL_ERROR "${FORM}: no 'SkinStream = { }' block")
endif()
set(indent "${CMAKE_MATCH_1}")

# 64 hex digits (32 bytes) a line, one level deeper than the property.
string(LENGTH "${hex}" total)
set(lines "")
set(at 0)
while(at LESS total)
  string(SUBSTRING "${hex}" ${at} 64 line)
  string(APPEND lines "\n${indent}  ${line}")
  math(EXPR at "${at} + 64")
endwhile()

string(REPLACE "${block}" "\n${indent}SkinStream = {${lines}}" form "${form}")
file(WRITE "${OUTPUT}.tmp" "${form}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
