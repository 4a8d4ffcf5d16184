# Converts the UTF-8 language file to UTF-16LE with a byte order mark and
# CR LF line ends: the Windows profile reader takes UTF-16 only with a BOM,
# and would read UTF-8 through the ANSI code page.
#   cmake -DIN=lang/Quillet.lng -DOUT=build/Quillet.lng -P utf16-lng.cmake
# CMake cannot write the NUL bytes of UTF-16 itself; iconv (Debian's libc-bin)
# does the conversion.
if(NOT DEFINED IN OR NOT DEFINED OUT)
  message(FATAL_ERROR "usage: cmake -DIN=<utf-8 file> -DOUT=<utf-16 file> -P utf16-lng.cmake")
endif()
find_program(ICONV iconv)
if(NOT ICONV)
  message(FATAL_ERROR "iconv is needed to convert ${IN} to UTF-16")
endif()

file(READ "${IN}" text)
string(ASCII 239 187 191 bom)
string(FIND "${text}" "${bom}" bomAt)
if(NOT bomAt EQUAL 0)
  # A leading U+FEFF in UTF-8 becomes the UTF-16LE byte order mark.
  set(text "${bom}${text}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")

set(staged "${OUT}.utf8")
file(WRITE "${staged}" "${text}")
execute_process(COMMAND "${ICONV}" -f UTF-8 -t UTF-16LE "${staged}"
  OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE status ERROR_VARIABLE problem)
file(REMOVE "${staged}")
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "converting ${IN} to UTF-16 failed: ${problem}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
