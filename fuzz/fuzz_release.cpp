// Feeds arbitrary bytes to the two readers of what the release store sends:
// the info text parser and the archive member reader. Neither may crash,
// hang or read out of bounds, whatever the server answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/version/archive.h"
#include "utils/version/info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vyn::version::ParseInfo(bytes);
  auto member = vyn::version::ReadMember(bytes, "vynctl-linux-amd64");
  member.error().Ignore();
  return 0;
}
