// A pool of trusted root certificates, and the check of a server's
// certificate chain against it.
//
//   auto pool = std::make_shared<roots::CertPool>();
//   if (!pool->AppendCertsFromPEM(file_text)) { /* no certificate in it */ }
//   errors::Error err = pool->VerifyServer(chain_pem, "eu.vynmesh.net");
//
// Parsing a certificate is the costly part of using a pool (the built-in
// bundle holds some 150), so a pool parses as little as it can: blocks of
// the built-in bundle are kept as text, and a check parses only the roots
// whose subject is named by the chain it is given.
//
// A pool is shared by reference: certificates added later are trusted by
// every check made afterwards with the same pool. Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "utils/errors/errors.h"

namespace vyn::roots {

class CertPool {
 public:
  CertPool();
  ~CertPool();
  CertPool(const CertPool&) = delete;
  CertPool& operator=(const CertPool&) = delete;

  // Adds every certificate block of `pem` that parses as an X.509
  // certificate; other blocks and text between blocks are skipped. Returns
  // true when at least one certificate was added.
  bool AppendCertsFromPEM(std::string_view pem);
  // Adds every certificate block of `bundle` without parsing it, for text
  // that holds only well-formed certificates and outlives the pool (the
  // built-in bundle, which its test parses whole). A block is parsed when a
  // check first needs it.
  void AppendBundleUnchecked(std::string_view bundle);

  // The certificates, one PEM block each, in the order added.
  std::string PEM() const;
  // The number of certificates.
  int Size() const;

  // Checks a server's certificates `chain_pem` (its own first, then any
  // intermediates, as the TLS handshake presented them) as a TLS client
  // does: a chain to a certificate of this pool (any certificate of the pool
  // may end the chain), valid now, for use by a TLS server, and naming
  // `host` (a DNS name, checked against the names of the certificate with a
  // wildcard only as a whole first label, or an IP address). Fails with a
  // text that names the fault.
  errors::Error VerifyServer(std::string_view chain_pem, std::string_view host) const;

 private:
  struct Entry;

  mutable std::mutex mu_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace vyn::roots
