# Run at build time: embeds the math symbol pictures that the picture tool
# wrote as PNG files into one generated source, in the order of the symbol
# table of OmmlSymbols.cpp.
#   -DDIR=<directory of the PNG files> -DOUT=<generated .cpp>
set(_codes 2211 221A 0028 007B 005B 222B 222C 222D 220F 22C1 22C3 2502 222E 222F 2230)
set(_text "// Generated at build time from the math symbol pictures; do not edit.\n#include \"OMML/OmmlPictureBytes.h\"\n\n")
set(_table "extern const OmmlPictureBytes kOmmlSymbolPictureBytes[15] = {\n")
foreach(_code IN LISTS _codes)
  set(_file ${DIR}/${_code}.png)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "${_file} is missing")
  endif()
  file(READ ${_file} _hex HEX)
  string(LENGTH "${_hex}" _length)
  math(EXPR _count "${_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(APPEND _text "static const unsigned char kPicture${_code}[] = {${_bytes}};\n")
  string(APPEND _table "  {kPicture${_code}, ${_count}},\n")
endforeach()
string(APPEND _table "};\n")
file(WRITE ${OUT}.tmp "${_text}\n${_table}")
file(RENAME ${OUT}.tmp ${OUT})
