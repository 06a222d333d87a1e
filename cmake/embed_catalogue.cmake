# Writes the compiled catalogue MO as the bytes of a C++ source OUT (the page has no files).
file(READ ${MO} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from po/hu.po by cmake/embed_catalogue.cmake.\n"
     "extern const unsigned char zumplek_catalogue[] = {\n${bytes}};\n"
     "extern const unsigned long zumplek_catalogue_size = ${size};\n")
