// The answer of an application listing of `n` applications, each with an
// EUI, an access key and a collaborator, as the account benchmarks read it.
#pragma once

#include <string>

namespace vyn::bench {

inline std::string Listing(int n) {
  std::string body = "[";
  for (int i = 0; i < n; i++) {
    if (i > 0) body += ",";
    body += R"({"id":"app-)" + std::to_string(i) +
            R"(","name":"Application","euis":["70B3D57EF0000024"],"created":"2017-05-11T08:32:12.52Z",)"
            R"("access_keys":[{"name":"default key","key":"vyn-key.b3nch4","rights":["settings","devices"]}],)"
            R"("collaborators":[{"username":"jo","rights":["settings","collaborators","delete"]}]})";
  }
  return body + "]";
}

}  // namespace vyn::bench
