// A pool of trusted root certificates, kept as PEM text because that is what
// the TLS credentials of gRPC take.
//
//   auto pool = std::make_shared<roots::CertPool>();
//   if (!pool->AppendCertsFromPEM(file_text)) { /* no certificate in it */ }
//   std::string pem = pool->PEM();
//
// A pool is shared by reference: certificates added later are trusted by
// every TLS dial made afterwards with the same pool. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace vyn::roots {

class CertPool {
 public:
  // Adds every certificate block of `pem` that parses as an X.509
  // certificate; other blocks and text between blocks are skipped. Returns
  // true when at least one certificate was added.
  bool AppendCertsFromPEM(std::string_view pem);
  // The certificates, one PEM block each.
  std::string PEM() const;
  // The number of certificates.
  int Size() const;

 private:
  mutable std::mutex mu_;
  std::string pem_;
  int count_ = 0;
};

}  // namespace vyn::roots
