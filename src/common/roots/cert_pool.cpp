#include "common/roots/cert_pool.h"

#include "common/roots/subject.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace vyn::roots {
namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

using Bytes = std::vector<uint8_t>;
using View = std::span<const uint8_t>;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Calls `take` with every certificate block of `pem`, markers included.
template <class Take>
void ForEachBlock(std::string_view pem, Take take) {
  for (size_t pos = pem.find(kBegin); pos != std::string_view::npos; pos = pem.find(kBegin, pos)) {
    size_t end = pem.find(kEnd, pos);
    if (end == std::string_view::npos) return;
    end += kEnd.size();
    take(pem.substr(pos, end - pos));
    pos = end;
  }
}

X509Ptr Parse(std::string_view block) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(block.data(), static_cast<int>(block.size())),
                                               &BIO_free);
  if (!bio) return nullptr;
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

Bytes Encoded(const X509_NAME* name) {
  int n = i2d_X509_NAME(name, nullptr);
  if (n <= 0) return {};
  Bytes out(static_cast<size_t>(n));
  unsigned char* p = out.data();
  i2d_X509_NAME(name, &p);
  return out;
}

bool IsIPAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Checks `chain` (the server's own certificate first) against `roots` as
// a TLS client checks a server named `name`. Returns X509_V_OK, the
// check's error, or -1 when the check could not be set up.
int Verify(const std::vector<X509Ptr>& chain, const std::vector<X509*>& roots, const std::string& name) {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
  struct StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
  };
  std::unique_ptr<STACK_OF(X509), StackFree> intermediates(sk_X509_new_null());
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
  if (!store || !intermediates || !ctx) return -1;
  for (X509* root : roots) X509_STORE_add_cert(store.get(), root);
  for (size_t i = 1; i < chain.size(); ++i) sk_X509_push(intermediates.get(), chain[i].get());
  if (X509_STORE_CTX_init(ctx.get(), store.get(), chain[0].get(), intermediates.get()) != 1) return -1;
  X509_STORE_CTX_set_default(ctx.get(), "ssl_server");
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  // Any certificate of the pool may end the chain, also one that is not
  // self-signed (an announced server certificate).
  X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
  if (IsIPAddress(name)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size());
  }
  if (X509_verify_cert(ctx.get()) == 1) return X509_V_OK;
  const int error = X509_STORE_CTX_get_error(ctx.get());
  return error == X509_V_OK ? X509_V_ERR_UNSPECIFIED : error;
}

}  // namespace

// One certificate of the pool: its block, and what checks found out about
// it so far.
struct CertPool::Entry {
  std::string owned;      // the block, when the pool holds its own copy
  std::string_view pem;   // the block
  X509Ptr cert;           // parsed on first need
  bool unreadable = false;
  std::optional<Bytes> subject;  // encoded subject name, read on first need

  const Bytes& Subject() {
    if (subject) return *subject;
    if (cert) return *(subject = Encoded(X509_get_subject_name(cert.get())));
    return *(subject = internal::SubjectOfBlock(pem));
  }

  // Whether the subject is one of `names`: by its encoding, or with
  // `canonical` as X.509 compares names.
  bool Names(const std::vector<const X509_NAME*>& names, const std::vector<Bytes>& encoded, bool canonical) {
    const Bytes& own = Subject();
    if (!canonical) return std::find(encoded.begin(), encoded.end(), own) != encoded.end();
    const unsigned char* p = own.data();
    std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)> parsed(d2i_X509_NAME(nullptr, &p, static_cast<long>(own.size())),
                                                                &X509_NAME_free);
    if (!parsed) return false;
    return std::any_of(names.begin(), names.end(), [&](const X509_NAME* n) { return X509_NAME_cmp(parsed.get(), n) == 0; });
  }

  X509* Cert() {
    if (!cert && !unreadable) {
      cert = Parse(pem);
      unreadable = cert == nullptr;
    }
    return cert.get();
  }
};

CertPool::CertPool() = default;
CertPool::~CertPool() = default;

bool CertPool::AppendCertsFromPEM(std::string_view pem) {
  std::vector<std::unique_ptr<Entry>> added;
  ForEachBlock(pem, [&](std::string_view block) {
    X509Ptr cert = Parse(block);
    if (!cert) return;
    auto entry = std::make_unique<Entry>();
    entry->owned = std::string(block);
    entry->pem = entry->owned;
    entry->cert = std::move(cert);
    added.push_back(std::move(entry));
  });
  if (added.empty()) return false;
  std::lock_guard lock(mu_);
  for (auto& entry : added) entries_.push_back(std::move(entry));
  return true;
}

void CertPool::AppendBundleUnchecked(std::string_view bundle) {
  std::lock_guard lock(mu_);
  ForEachBlock(bundle, [&](std::string_view block) {
    auto entry = std::make_unique<Entry>();
    entry->pem = block;
    entries_.push_back(std::move(entry));
  });
}

std::string CertPool::PEM() const {
  std::lock_guard lock(mu_);
  std::string out;
  for (const auto& entry : entries_) {
    out.append(entry->pem);
    out.push_back('\n');
  }
  return out;
}

int CertPool::Size() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(entries_.size());
}

errors::Error CertPool::VerifyServer(std::string_view chain_pem, std::string_view host) const {
  // An IPv6 address may come in the brackets of its target form.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string name(host);
  if (name.empty()) return errors::New("tls: no server name to check");
  // A server that presents the very certificate the pool holds (an
  // announced one) need not have it parsed again.
  const auto held = [&](std::string_view block) -> X509Ptr {
    std::lock_guard lock(mu_);
    for (const auto& entry : entries_) {
      if (entry->cert && entry->pem == block && X509_up_ref(entry->cert.get()) == 1) return X509Ptr(entry->cert.get());
    }
    return nullptr;
  };
  std::vector<X509Ptr> chain;
  ForEachBlock(chain_pem, [&](std::string_view block) {
    X509Ptr cert = held(block);
    if (!cert) cert = Parse(block);
    if (cert) chain.push_back(std::move(cert));
  });
  if (chain.empty()) return errors::New("tls: the server presented no certificate");

  // The names a root of the chain may carry: every issuer of the chain, and
  // every subject (a pool may trust the server's own certificate).
  std::vector<const X509_NAME*> wanted;
  std::vector<Bytes> wanted_encoded;
  for (const X509Ptr& cert : chain) {
    for (const X509_NAME* n : {X509_get_issuer_name(cert.get()), X509_get_subject_name(cert.get())}) {
      wanted.push_back(n);
      wanted_encoded.push_back(Encoded(n));
    }
  }
  // Rounds that cost more each time, until one finds roots that end the
  // chain: the roots already parsed, matched by the encoding of their names;
  // every root so matched (reading the subjects of the blocks not parsed
  // yet); every root matched as X.509 compares names (ignoring case, blanks
  // and string types). Trusting more roots never fails a chain that fewer
  // roots verify, so the first round that verifies decides.
  struct Round {
    bool all;
    bool canonical;
  };
  int error = X509_V_OK;
  std::vector<X509*> tried;
  for (Round round : {Round{false, false}, Round{true, false}, Round{true, true}}) {
    std::vector<X509*> roots;
    {
      std::lock_guard lock(mu_);
      for (const auto& entry : entries_) {
        if (!round.all && !entry->cert) continue;
        if (!entry->Names(wanted, wanted_encoded, round.canonical)) continue;
        if (X509* cert = entry->Cert()) roots.push_back(cert);
      }
    }
    if (!tried.empty() && roots == tried) continue;
    tried = roots;
    error = Verify(chain, roots, name);
    if (error == X509_V_OK) return {};
    if (error != X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY && error != X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT &&
        error != X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN && error != X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT) {
      break;
    }
  }
  if (error < 0) return errors::New("tls: could not set up the certificate check");
  return errors::New(std::string("tls: certificate verify failed: ") + X509_verify_cert_error_string(error));
}

}  // namespace vyn::roots
