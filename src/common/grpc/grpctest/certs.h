// A self-signed server certificate made at test time with the openssl
// command, valid for 127.0.0.1 and localhost.
#pragma once

#include <string>

namespace vyn::grpctest {

struct KeyPair {
  std::string cert_pem;
  std::string key_pem;
};

// Makes a fresh key and certificate; aborts the test run when the openssl
// command fails (nothing can be tested without it).
KeyPair MakeServerCertificate();

}  // namespace vyn::grpctest
