# Turns the ICO file into a C++ array: cmake -DINPUT=... -DOUTPUT=... -P embed_icon.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from resources/quillfinch.ico; do not edit.\n"
  "#include \"resources/tray_icon_image.h\"\n\n"
  "static_assert(kTrayIconImageSize == ${byte_count}, \"resources/quillfinch.ico changed size\");\n"
  "const uint8_t TrayIconImage[kTrayIconImageSize] = {\n${bytes}};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
