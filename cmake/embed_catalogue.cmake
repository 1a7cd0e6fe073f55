# Writes a compiled message catalogue (INPUT, a .mo file) into a C++ source
# (OUTPUT) as the bytes of kCatalogue<NAME>, with its size.
#   cmake -DINPUT=en.mo -DOUTPUT=catalogue_en.cpp -DNAME=_en -P embed_catalogue.cmake
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Made by cmake/embed_catalogue.cmake from ${INPUT}.\n#include <cstddef>\n\n"
  "extern const unsigned char kCatalogue${NAME}[] = {\n${bytes}};\nextern const size_t kCatalogue${NAME}Size = ${size};\n")
