# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DFUNCTION=<name> -P proto_embed.cmake
# Writes a C++ source that returns the bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){20})" "\\1\n  " bytes "${bytes}")
if(length EQUAL 0)
  set(bytes "0")
endif()
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.\n#include <cstdint>\n#include <span>\n\nnamespace ${NAMESPACE} {\nnamespace {\nconst uint8_t kData[] = {\n  ${bytes}\n};\n}  // namespace\n\nstd::span<const uint8_t> ${FUNCTION}() { return {kData, sizeof kData - (${length} == 0)}; }\n\n}  // namespace ${NAMESPACE}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
