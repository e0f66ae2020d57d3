#include "common/roots/cert_pool.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace vyn::roots {
namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

bool ParsesAsCertificate(std::string_view block) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(block.data(), static_cast<int>(block.size())),
                                               &BIO_free);
  if (!bio) return false;
  X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
  if (!cert) return false;
  X509_free(cert);
  return true;
}

}  // namespace

bool CertPool::AppendCertsFromPEM(std::string_view pem) {
  std::string added;
  int n = 0;
  for (size_t pos = pem.find(kBegin); pos != std::string_view::npos; pos = pem.find(kBegin, pos)) {
    size_t end = pem.find(kEnd, pos);
    if (end == std::string_view::npos) break;
    end += kEnd.size();
    std::string_view block = pem.substr(pos, end - pos);
    if (ParsesAsCertificate(block)) {
      added.append(block);
      added.push_back('\n');
      ++n;
    }
    pos = end;
  }
  if (n == 0) return false;
  std::lock_guard lock(mu_);
  pem_ += added;
  count_ += n;
  return true;
}

std::string CertPool::PEM() const {
  std::lock_guard lock(mu_);
  return pem_;
}

int CertPool::Size() const {
  std::lock_guard lock(mu_);
  return count_;
}

}  // namespace vyn::roots
