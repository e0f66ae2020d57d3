# Writes OUT, a C++ source holding the certificate blocks of the PEM file IN
# (text outside the blocks, such as comments, is dropped), one raw string
# literal per certificate so that no literal grows past compiler limits.
file(READ ${IN} bundle)
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----" blocks "${bundle}")
list(LENGTH blocks count)
if(count EQUAL 0)
  message(FATAL_ERROR "no certificates in ${IN}")
endif()
set(body "")
foreach(block IN LISTS blocks)
  string(APPEND body "    R\"PEM(${block}\n)PEM\"\n")
endforeach()
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include <string_view>\n\nnamespace vyn::roots::internal {\n\nextern const std::string_view kMozillaBundle;\nconst std::string_view kMozillaBundle =\n${body};\nextern const int kMozillaBundleCount;\nconst int kMozillaBundleCount = ${count};\n\n}  // namespace vyn::roots::internal\n")
