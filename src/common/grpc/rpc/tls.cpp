// The TLS credentials of a dial.
#include <grpcpp/security/tls_certificate_provider.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>

#include <mutex>

#include "common/grpc/rpc/runtime.h"

namespace vyn::rpc::internal {
namespace {

std::mutex& HandOver() {
  static std::mutex mu;
  return mu;
}

// Checks the server's certificates against the dial's roots once the TLS
// handshake has them: a chain to one of the roots, naming the server the
// runtime checks (the host of the target, or the configured server name).
//
// The check is made on the dialling thread and run on one of the runtime's,
// handed over by the runtime's own locks, which a thread checker does not
// see; the lock below hands over all that was made before it (the check,
// its roots) in a way that one sees too.
class RootsVerifier final : public grpc::experimental::ExternalCertificateVerifier {
 public:
  explicit RootsVerifier(std::shared_ptr<roots::CertPool> roots) : roots_(std::move(roots)) {
    std::lock_guard lock(HandOver());
  }

  bool Verify(grpc::experimental::TlsCustomVerificationCheckRequest* request, std::function<void(grpc::Status)>,
              grpc::Status* sync_status) override {
    std::shared_ptr<roots::CertPool> roots;
    {
      std::lock_guard lock(HandOver());
      roots = roots_;
    }
    const grpc::string_ref chain = request->peer_cert_full_chain();
    const grpc::string_ref name = request->target_name();
    errors::Error err = roots->VerifyServer({chain.data(), chain.size()}, {name.data(), name.size()});
    *sync_status = err ? grpc::Status(grpc::StatusCode::UNAVAILABLE, err.Text()) : grpc::Status::OK;
    return true;  // answered at once
  }
  void Cancel(grpc::experimental::TlsCustomVerificationCheckRequest*) override {}

 private:
  std::shared_ptr<roots::CertPool> roots_;
};

// A certificate that is no one's root: its key and signature are of
// algorithms no library knows (object identifiers made up for it), so
// reading it skips the costly part of reading a certificate, decoding its
// key, and nothing can be verified with it.
constexpr char kUnusedRoot[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIHUMIG3oAMCAQICAQEwFQYTaZ7364XXg6KHuZnH6LyK9ouHbzApMScwJQYDVQQD\n"
    "DB52eW5jdGw6IG5vIHJvb3QsIG5ldmVyIHRydXN0ZWQwIhgPMjAwMDAxMDEwMDAw\n"
    "MDBaGA8yMDAwMDEwMTAwMDAwMFowKTEnMCUGA1UEAwwednluY3RsOiBubyByb290\n"
    "LCBuZXZlciB0cnVzdGVkMBwwFgYUaYG5wIa199rai8OK2Pv97bnEyX0DAgAAMBUG\n"
    "E2me9+uF14Oih7mZx+i8ivaLh28DAQA=\n"
    "-----END CERTIFICATE-----\n";

}  // namespace

// The runtime would parse every root it is handed on each dial (about 150
// for the built-in bundle), so the check is ours, parsing only the roots the
// server's chain names. The runtime still wants roots of its own, and loads
// the system's whole store when it has none, though it never consults them
// once its own check is off; it reads them again for every channel. So it
// is handed one certificate that is cheap to read and trusts nothing.
Result<std::shared_ptr<grpc::ChannelCredentials>> TLSCredentials(const TLSConfig& tls) {
  // An empty pool trusts nothing; a TLS dial trusts exactly the roots it
  // was given, never roots of the runtime's own.
  if (!tls.root_cas || tls.root_cas->Size() == 0) return errors::New("tls: no root certificates to trust");
  grpc::experimental::TlsChannelCredentialsOptions options;
  options.set_certificate_provider(std::make_shared<grpc::experimental::StaticDataCertificateProvider>(kUnusedRoot));
  options.watch_root_certs();
  options.set_verify_server_certs(false);
  options.set_certificate_verifier(
      grpc::experimental::ExternalCertificateVerifier::Create<RootsVerifier>(tls.root_cas));
  auto creds = grpc::experimental::TlsCredentials(options);
  if (!creds) return errors::New("tls: could not make TLS credentials");
  return creds;
}

}  // namespace vyn::rpc::internal
