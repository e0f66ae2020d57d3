/*
 * Shells out to openssl for a key and a self-signed certificate, reads both files into strings,
 * then deletes the directory that held them, so the returned pair is the copy that remains.
 */
#include "common/grpc/grpctest/certs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vyn::grpctest {
namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

KeyPair MakeServerCertificate() {
  // mkdtemp replaces the six X characters in place, so tmpl must be a writable buffer, and
  // concurrent runs get separate directories.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vyn-cert-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "mkdtemp failed\n");
    std::abort();
  }
  std::filesystem::path dir(tmpl);
  // With -nodes the key is written unencrypted, so openssl asks for no passphrase.
  std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                    " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1"
                    " -keyout " + (dir / "key.pem").string() + " -out " + (dir / "cert.pem").string() +
                    " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "openssl could not make a certificate\n");
    std::abort();
  }
  KeyPair pair{ReadFile(dir / "cert.pem"), ReadFile(dir / "key.pem")};
  std::filesystem::remove_all(dir);
  return pair;
}

}  // namespace vyn::grpctest
